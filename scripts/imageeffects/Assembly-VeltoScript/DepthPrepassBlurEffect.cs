using VeltoEngine;

// Blurs the picture by distance: a full-size pre-pass stores each pixel's
// blur weight from the camera's depth texture, a half-size copy is blurred,
// and the combine blends the blur in by weight and strength.
public class DepthPrepassBlurEffect : ScreenEffectCore
{
    public float strength = 0.5f;
    public int blurRounds = 1;
    public float spread = 1.0f;

    public Shader blurShader;
    Material blurMaterial;
    public Shader prepassShader;
    Material prepassMaterial;
    public Shader combineShader;
    Material combineMaterial;

    const float BaseTexel = 1.0f / 512.0f;

    void CreateMaterials()
    {
        blurMaterial = CreateEffectMaterial(blurShader, blurMaterial);
        prepassMaterial = CreateEffectMaterial(prepassShader, prepassMaterial);
        combineMaterial = CreateEffectMaterial(combineShader, combineMaterial);
    }

    void Start()
    {
        CreateMaterials();
        VerifyDeviceSupport(true);
    }

    // Before the camera next renders it must make the depth texture we read.
    void OnEnable()
    {
        camera.depthTextureMode |= DepthTextureMode.Depth;
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        CreateMaterials();
        if (PassThroughWithout(source, destination, blurMaterial, prepassMaterial, combineMaterial))
            return;
        if (PassThroughWhenSmallerThan(source, destination, 2))
            return;
        int w = source.width;
        int h = source.height;
        float woh = (w * 1.0f) / (h * 1.0f);
        RenderTexture full = RenderTexture.GetTemporary(w, h, 0);
        RenderTexture half1 = RenderTexture.GetTemporary(w / 2, h / 2, 0);
        RenderTexture half2 = RenderTexture.GetTemporary(w / 2, h / 2, 0);
        try
        {
            Graphics.Blit(source, full, prepassMaterial);
            Graphics.Blit(full, half1);
            BlurRounds(blurMaterial, half1, half2, blurRounds, new Vector4(0.0f, spread * BaseTexel, 0.0f, 0.0f),
                       new Vector4(spread * BaseTexel / woh, 0.0f, 0.0f, 0.0f));

            combineMaterial.SetTexture(BlurCompositeNames.FullTex, full);
            combineMaterial.SetTexture(BlurCompositeNames.BlurredTex, half1);
            combineMaterial.SetFloat(EffectPropertyNames.AdditiveIntensity, strength);
            Graphics.Blit(source, destination, combineMaterial);
        }
        finally
        {
            RenderTexture.ReleaseTemporary(full);
            RenderTexture.ReleaseTemporary(half1);
            RenderTexture.ReleaseTemporary(half2);
        }
    }
}
