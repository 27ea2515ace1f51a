using VeltoEngine;

// Animated film grain and scratches: two tiling textures laid over the image at
// random offsets every frame, with random strengths from configured ranges,
// through an RGB shader or, for coloured grain, a YUV one.
public class GrainPass : MonoBehaviour
{
    private const string kMissingAssets = "Film grain needs its two shaders and its grain and scratch textures; disabling it";

    public Texture grainTexture;
    public Texture scratchTexture;
    public Shader rgbShader;
    public Shader yuvShader;
    private Material rgbMat = null;
    private Material yuvMat = null;
    public bool monochrome = true;
    public bool yuvUnsupported = false;
    public float grainMin = 0.1f;
    public float grainMax = 0.2f;
    public float grainSize = 2.0f;
    public float scratchMin = 0.05f;
    public float scratchMax = 0.25f;
    public float scratchRate = 10f;
    public float scratchJitter = 0.01f;
    public float scratchTimeLeft = 0f;
    public float scratchX = 0f;
    public float scratchY = 0f;

    void Start()
    {
        if (!SystemInfo.supportsImageEffects)
        {
            enabled = false;
            return;
        }
        // The textures' sizes are read every frame: a missing one is refused
        // here, like a missing shader.
        if (rgbShader == null || yuvShader == null || grainTexture == null || scratchTexture == null)
        {
            Debug.Log(kMissingAssets);
            enabled = false;
            return;
        }
        if (!rgbShader.isSupported)
        {
            enabled = false;
            return;
        }
        if (!yuvShader.isSupported)
            yuvUnsupported = true;
    }

    protected Material material
    {
        get
        {
            if (rgbMat == null)
            {
                rgbMat = new Material(rgbShader);
                rgbMat.hideFlags = HideFlags.HideAndDontSave;
            }
            if (yuvMat == null && !yuvUnsupported)
            {
                yuvMat = new Material(yuvShader);
                yuvMat.hideFlags = HideFlags.HideAndDontSave;
            }
            return yuvUnsupported || monochrome ? rgbMat : yuvMat;
        }
    }

    void OnDisable()
    {
        if (rgbMat)
            DestroyImmediate(rgbMat);
        if (yuvMat)
            DestroyImmediate(yuvMat);
    }

    public void ClampSettings()
    {
        grainMin = Mathf.Clamp(grainMin, 0f, 5f);
        grainMax = Mathf.Clamp(grainMax, 0f, 5f);
        scratchMin = Mathf.Clamp(scratchMin, 0f, 5f);
        scratchMax = Mathf.Clamp(scratchMax, 0f, 5f);
        scratchRate = Mathf.Clamp(scratchRate, 1f, 30f);
        scratchJitter = Mathf.Clamp(scratchJitter, 0f, 1f);
        grainSize = Mathf.Clamp(grainSize, 0.1f, 50f);
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        ClampSettings();
        if (scratchTimeLeft <= 0f)
        {
            scratchTimeLeft = Random.value * 2f / scratchRate;
            scratchX = Random.value;
            scratchY = Random.value;
        }
        scratchTimeLeft -= Time.deltaTime;
        Material m = material;
        m.SetTexture(PostPassPropertyNames.GrainTex, grainTexture);
        m.SetTexture(PostPassPropertyNames.ScratchTex, scratchTexture);
        float s = 1f / grainSize;
        m.SetVector(PostPassPropertyNames.GrainOffsetScale,
                    new Vector4(Random.value, Random.value,
                                (float)Screen.width / (float)grainTexture.width * s,
                                (float)Screen.height / (float)grainTexture.height * s));
        m.SetVector(PostPassPropertyNames.ScratchOffsetScale,
                    new Vector4(scratchX + Random.value * scratchJitter, scratchY + Random.value * scratchJitter,
                                (float)Screen.width / (float)scratchTexture.width,
                                (float)Screen.height / (float)scratchTexture.height));
        m.SetVector(PostPassPropertyNames.Intensity,
                    new Vector4(Random.Range(grainMin, grainMax), Random.Range(scratchMin, scratchMax), 0f, 0f));
        Graphics.Blit(source, destination, m);
    }
}
