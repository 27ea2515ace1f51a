using VeltoEngine;

// Glow: the image unchanged, with a tinted, cone-blurred copy of it added on top.
public class ColorBloomPass : MonoBehaviour
{
    public Shader compositeShader;
    private Material compositeMat = null;
    public Shader blurShader;
    private Material blurMat = null;
    public Shader downsampleShader;
    private Material downsampleMat = null;
    public float intensity = 1.5f;
    public int blurIterations = 3;
    public float blurSpread = 0.7f;
    public Color tint = new Color(1f, 1f, 1f, 0f);

    private static Material MakeMaterial(ref Material cache, Shader shader)
    {
        if (cache == null)
        {
            cache = new Material(shader);
            cache.hideFlags = HideFlags.HideAndDontSave;
        }
        return cache;
    }

    protected Material compositeMaterial
    {
        get { return MakeMaterial(ref compositeMat, compositeShader); }
    }

    protected Material blurMaterial
    {
        get { return MakeMaterial(ref blurMat, blurShader); }
    }

    protected Material downsampleMaterial
    {
        get { return MakeMaterial(ref downsampleMat, downsampleShader); }
    }

    void OnDisable()
    {
        if (compositeMat)
            DestroyImmediate(compositeMat);
        if (blurMat)
            DestroyImmediate(blurMat);
        if (downsampleMat)
            DestroyImmediate(downsampleMat);
    }

    void Start()
    {
        if (!SystemInfo.supportsImageEffects)
        {
            enabled = false;
            return;
        }
        if (downsampleShader == null)
        {
            Debug.Log("No glow downsample shader assigned; disabling the glow");
            enabled = false;
            return;
        }
        // A missing blur or composite shader counts as unsupported.
        if (blurShader == null || !blurMaterial.shader.isSupported)
            enabled = false;
        if (compositeShader == null || !compositeMaterial.shader.isSupported)
            enabled = false;
        if (!downsampleMaterial.shader.isSupported)
            enabled = false;
    }

    public void BlurStep(RenderTexture source, RenderTexture destination, int iteration)
    {
        float o = 0.5f + iteration * blurSpread;
        Graphics.BlitMultiTap(source, destination, blurMaterial,
                              new Vector2[] { new Vector2(o, o), new Vector2(-o, o),
                                              new Vector2(o, -o), new Vector2(-o, -o) });
    }

    public void Downsample(RenderTexture source, RenderTexture destination)
    {
        downsampleMaterial.color = new Color(tint.r, tint.g, tint.b, tint.a / 4f);
        Graphics.Blit(source, destination, downsampleMaterial);
    }

    public void Composite(RenderTexture source, RenderTexture destination)
    {
        compositeMaterial.color = new Color(1f, 1f, 1f, Mathf.Clamp01(intensity));
        Graphics.Blit(source, destination, compositeMaterial);
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        intensity = Mathf.Clamp(intensity, 0f, 10f);
        blurIterations = Mathf.Clamp(blurIterations, 0, 30);
        blurSpread = Mathf.Clamp(blurSpread, 0.5f, 1f);
        RenderTexture a = RenderTexture.GetTemporary(source.width / 4, source.height / 4, 0);
        RenderTexture b = RenderTexture.GetTemporary(source.width / 4, source.height / 4, 0);
        try
        {
            Downsample(source, a);
            float boost = Mathf.Clamp01((intensity - 1f) / 4f);
            blurMaterial.color = new Color(1f, 1f, 1f, 0.25f + boost);
            bool inA = true;
            for (int i = 0; i < blurIterations; i++)
            {
                if (inA)
                    BlurStep(a, b, i);
                else
                    BlurStep(b, a, i);
                inA = !inA;
            }
            Graphics.Blit(source, destination);
            Composite(inA ? a : b, destination);
        }
        finally
        {
            RenderTexture.ReleaseTemporary(a);
            RenderTexture.ReleaseTemporary(b);
        }
    }
}
