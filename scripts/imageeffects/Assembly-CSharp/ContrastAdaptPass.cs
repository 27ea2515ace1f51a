using VeltoEngine;

// Adapts the image's contrast to the scene's brightness over time: the image's
// luminance is reduced to one texel, blended into a running adapted value kept
// in two 1 x 1 textures (alternating), and the image is drawn through an
// apply shader that reads that value.
public class ContrastAdaptPass : MonoBehaviour
{
    // The value new adaptation textures start from (the apply shader's mid-grey).
    internal static readonly Color kInitialAdaptation = new Color(0.5f, 0.5f, 0.5f, 1f);

    public RenderTexture[] adaptTextures = new RenderTexture[2];
    public Shader luminanceShader;
    private Material luminanceMat = null;
    public Shader reduceShader;
    private Material reduceMat = null;
    public Shader adaptShader;
    private Material adaptMat = null;
    public Shader applyShader;
    private Material applyMat = null;
    public float adaptRate = 0.02f;
    public float lowerLimit = 0.2f;
    public float upperLimit = 0.6f;
    public int currentAdapt = 0;

    private static Material MakeMaterial(ref Material cache, Shader shader)
    {
        if (cache == null)
        {
            cache = new Material(shader);
            cache.hideFlags = HideFlags.HideAndDontSave;
        }
        return cache;
    }

    protected Material luminanceMaterial
    {
        get { return MakeMaterial(ref luminanceMat, luminanceShader); }
    }

    protected Material reduceMaterial
    {
        get { return MakeMaterial(ref reduceMat, reduceShader); }
    }

    protected Material adaptMaterial
    {
        get { return MakeMaterial(ref adaptMat, adaptShader); }
    }

    protected Material applyMaterial
    {
        get { return MakeMaterial(ref applyMat, applyShader); }
    }

    // A missing shader switches the effect off like an unsupported one.
    private static bool Usable(Shader shader)
    {
        return shader != null && shader.isSupported;
    }

    void Start()
    {
        if (!SystemInfo.supportsImageEffects)
        {
            enabled = false;
            return;
        }
        if (!Usable(adaptShader) || !Usable(applyShader) || !Usable(luminanceShader) || !Usable(reduceShader))
            enabled = false;
    }

    void OnEnable()
    {
        for (int i = 0; i < 2; i++)
        {
            if (adaptTextures[i] == null)
            {
                RenderTexture texture = new RenderTexture(1, 1, 32);
                texture.hideFlags = HideFlags.HideAndDontSave;
                // A new texture's contents are undefined: start from a known
                // value. (Enabling happens outside a camera's rendering, so
                // the screen is the target to go back to.)
                RenderTexture.active = texture;
                GL.Clear(false, true, kInitialAdaptation);
                RenderTexture.active = null;
                adaptTextures[i] = texture;
            }
        }
    }

    void OnDisable()
    {
        for (int i = 0; i < 2; i++)
        {
            if (adaptTextures[i])
                DestroyImmediate(adaptTextures[i]);
            adaptTextures[i] = null;
        }
        if (luminanceMat)
            DestroyImmediate(luminanceMat);
        if (reduceMat)
            DestroyImmediate(reduceMat);
        if (adaptMat)
            DestroyImmediate(adaptMat);
        if (applyMat)
            DestroyImmediate(applyMat);
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        RenderTexture measured = RenderTexture.GetTemporary(source.width, source.height, 0);
        try
        {
            Graphics.Blit(source, measured, luminanceMaterial);
            while (measured.width > 1 || measured.height > 1)
            {
                RenderTexture half = RenderTexture.GetTemporary(Mathf.Max(1, measured.width / 2),
                                                                Mathf.Max(1, measured.height / 2), 0);
                Graphics.Blit(measured, half, reduceMaterial);
                RenderTexture.ReleaseTemporary(measured);
                measured = half;
            }
            Adapt(measured);
            applyMaterial.SetTexture(PostPassPropertyNames.AdaptTex, adaptTextures[currentAdapt]);
            Graphics.Blit(source, destination, applyMaterial);
        }
        finally
        {
            RenderTexture.ReleaseTemporary(measured);
        }
    }

    public void Adapt(RenderTexture measured)
    {
        int previous = currentAdapt;
        currentAdapt = (currentAdapt + 1) % 2;
        float k = 1f - Mathf.Pow(1f - adaptRate, 30f * Time.deltaTime);
        k = Mathf.Clamp(k, 0.01f, 1f);
        adaptMaterial.SetTexture(PostPassPropertyNames.MeasuredTex, measured);
        adaptMaterial.SetVector(PostPassPropertyNames.AdaptParams, new Vector4(k, lowerLimit, upperLimit, 0f));
        Graphics.Blit(adaptTextures[previous], adaptTextures[currentAdapt], adaptMaterial);
    }
}
