using VeltoEngine;

// Screen-space ambient occlusion: an occlusion image at reduced size from the
// camera's depth-and-normals texture, optionally blurred (one horizontal and
// one vertical pass), multiplied into the image. The shader has five passes:
// three occlusion qualities, the blur and the composite.
public class DepthShadePass : MonoBehaviour
{
    private const int kBlurPass = 3;
    private const int kCompositePass = 4;
    private const int kPassCount = 5;

    public Shader shader;
    private Material mat = null;
    public Texture2D noiseTexture;
    public float radius = 0.4f;
    public DepthShadeQuality quality = DepthShadeQuality.Medium;
    public float intensity = 1.5f;
    public int blurWidth = 2;
    public int downsample = 2;
    public float attenuation = 1.0f;
    public float minDepth = 0.01f;
    public bool supported = false;

    private static Material CreateMaterial(Shader shader)
    {
        if (!shader)
            return null;
        Material created = new Material(shader);
        created.hideFlags = HideFlags.HideAndDontSave;
        return created;
    }

    private static void DestroyMaterial(Material material)
    {
        if (material)
            DestroyImmediate(material);
    }

    private void CreateMaterials()
    {
        if (!mat && shader.isSupported)
        {
            mat = CreateMaterial(shader);
            mat.SetTexture(PostPassPropertyNames.NoiseTex, noiseTexture);
        }
    }

    void Start()
    {
        if (!SystemInfo.supportsImageEffects || !SystemInfo.SupportsRenderTextureFormat(RenderTextureFormat.Depth))
        {
            Refuse();
            return;
        }
        if (shader)
            CreateMaterials();
        if (!mat || mat.passCount != kPassCount)
        {
            Refuse();
            return;
        }
        supported = true;
    }

    private void Refuse()
    {
        supported = false;
        enabled = false;
    }

    void OnEnable()
    {
        camera.depthTextureMode |= DepthTextureMode.DepthNormals;
    }

    void OnDisable()
    {
        DestroyMaterial(mat);
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        if (!supported || !shader || !shader.isSupported)
        {
            // Never leave the destination stale: show the image unshaded.
            Graphics.Blit(source, destination);
            enabled = false;
            return;
        }
        CreateMaterials();
        downsample = Mathf.Clamp(downsample, 1, 6);
        radius = Mathf.Clamp(radius, 0.05f, 1f);
        minDepth = Mathf.Clamp(minDepth, 0.00001f, 0.5f);
        intensity = Mathf.Clamp(intensity, 0.5f, 4f);
        attenuation = Mathf.Clamp(attenuation, 0.2f, 2f);
        blurWidth = Mathf.Clamp(blurWidth, 0, 4);
        // The quality picks a pass: one out of range would write no occlusion.
        quality = (DepthShadeQuality)Mathf.Clamp((int)quality, 0, 2);

        RenderTexture occlusion = RenderTexture.GetTemporary(source.width / downsample, source.height / downsample, 0);
        RenderTexture blurX = null;
        try
        {
            Camera view = camera;
            float farPlane = view.farClipPlane;
            float y = Mathf.Tan(view.fieldOfView * 0.0174532924f * 0.5f) * farPlane;
            float x = y * view.aspect;
            mat.SetVector(PostPassPropertyNames.FarCorner, new Vector3(x, y, farPlane));
            int noiseWidth = 1;
            int noiseHeight = 1;
            if (noiseTexture)
            {
                noiseWidth = noiseTexture.width;
                noiseHeight = noiseTexture.height;
            }
            mat.SetVector(PostPassPropertyNames.NoiseScale,
                          new Vector4((float)occlusion.width / (float)noiseWidth,
                                      (float)occlusion.height / (float)noiseHeight, 0f, 0f));
            mat.SetVector(PostPassPropertyNames.Params, new Vector4(radius, minDepth, 1f / attenuation, intensity));

            bool doBlur = blurWidth > 0;
            Graphics.Blit(doBlur ? null : source, occlusion, mat, (int)quality);
            if (doBlur)
            {
                blurX = RenderTexture.GetTemporary(source.width, source.height, 0);
                mat.SetVector(PostPassPropertyNames.BlurOffset, new Vector4((float)blurWidth / (float)source.width, 0f, 0f, 0f));
                mat.SetTexture(PostPassPropertyNames.OcclusionTex, occlusion);
                Graphics.Blit(null, blurX, mat, kBlurPass);
                RenderTexture.ReleaseTemporary(occlusion);
                occlusion = RenderTexture.GetTemporary(source.width, source.height, 0);
                mat.SetVector(PostPassPropertyNames.BlurOffset,
                              new Vector4(0f, (float)blurWidth / (float)source.height, 0f, 0f));
                mat.SetTexture(PostPassPropertyNames.OcclusionTex, blurX);
                Graphics.Blit(source, occlusion, mat, kBlurPass);
                RenderTexture.ReleaseTemporary(blurX);
                blurX = null;
            }
            mat.SetTexture(PostPassPropertyNames.OcclusionTex, occlusion);
            Graphics.Blit(source, destination, mat, kCompositePass);
        }
        finally
        {
            RenderTexture.ReleaseTemporary(occlusion);
            RenderTexture.ReleaseTemporary(blurX);
        }
    }
}
