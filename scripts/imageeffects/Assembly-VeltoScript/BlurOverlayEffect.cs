using VeltoEngine;

// A soft glow: a quarter-size copy of the picture, blurred twice, blended
// over it and laid on it in overlay, then finished with a contrast curve.
public class BlurOverlayEffect : ScreenEffectCore
{
    public float strength = 0.375f;
    public float finishAmount = 0.2f;
    public float overlayAmount = 0.1f;
    public float spread = 1.5f;

    public Shader compositeShader;
    Material compositeMaterial;
    public Shader blurShader;
    Material blurMaterial;
    public Shader prepareShader;
    Material prepareMaterial;

    const float BaseTexel = 1.0f / 512.0f;
    const int Rounds = 2;

    void CreateMaterials()
    {
        compositeMaterial = CreateEffectMaterial(compositeShader, compositeMaterial);
        blurMaterial = CreateEffectMaterial(blurShader, blurMaterial);
        prepareMaterial = CreateEffectMaterial(prepareShader, prepareMaterial);
    }

    void Start()
    {
        CreateMaterials();
        VerifyDeviceSupport(false);
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        CreateMaterials();
        if (PassThroughWithout(source, destination, compositeMaterial, blurMaterial, prepareMaterial))
            return;
        if (PassThroughWhenSmallerThan(source, destination, 4))
            return;
        int w = source.width;
        int h = source.height;
        float woh = (w * 1.0f) / (h * 1.0f);
        RenderTexture full = RenderTexture.GetTemporary(w, h, 0);
        RenderTexture half = RenderTexture.GetTemporary((int)(w / 2.0), (int)(h / 2.0), 0);
        RenderTexture quarter1 = RenderTexture.GetTemporary((int)(w / 4.0), (int)(h / 4.0), 0);
        RenderTexture quarter2 = RenderTexture.GetTemporary((int)(w / 4.0), (int)(h / 4.0), 0);
        try
        {
            Graphics.Blit(source, half, prepareMaterial, 0);
            Graphics.Blit(half, quarter1);
            BlurRounds(blurMaterial, quarter1, quarter2, Rounds, new Vector4(0.0f, spread * BaseTexel, 0.0f, 0.0f),
                       new Vector4(spread * BaseTexel / woh, 0.0f, 0.0f, 0.0f));

            compositeMaterial.SetFloat(EffectPropertyNames.ScreenBlendIntensity, strength);
            compositeMaterial.SetFloat(BlurCompositeNames.OverlayAmount, overlayAmount);
            compositeMaterial.SetTexture(BlurCompositeNames.BlurredTex, quarter1);
            Graphics.Blit(source, full, compositeMaterial);

            prepareMaterial.SetFloat(BlurCompositeNames.FinishAmount, finishAmount);
            Graphics.Blit(full, destination, prepareMaterial, 1);
        }
        finally
        {
            RenderTexture.ReleaseTemporary(full);
            RenderTexture.ReleaseTemporary(half);
            RenderTexture.ReleaseTemporary(quarter1);
            RenderTexture.ReleaseTemporary(quarter2);
        }
    }
}
