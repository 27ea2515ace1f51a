using VeltoEngine;

// Blends a blurred quarter-size copy of the picture over it: the blur shows
// where it is at least as bright as the cutoff, with the given strength.
public class QuarterBlurCompositeEffect : ScreenEffectCore
{
    public float strength = 0.5f;
    public float cutoff = 0.0f;
    public float spread = 1.0f;

    public Shader compositeShader;
    Material compositeMaterial;
    public Shader blurShader;
    Material blurMaterial;

    void CreateMaterials()
    {
        compositeMaterial = CreateEffectMaterial(compositeShader, compositeMaterial);
        blurMaterial = CreateEffectMaterial(blurShader, blurMaterial);
    }

    void Start()
    {
        CreateMaterials();
        VerifyDeviceSupport(false);
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        CreateMaterials();
        if (PassThroughWithout(source, destination, compositeMaterial, blurMaterial))
            return;
        if (PassThroughWhenSmallerThan(source, destination, 4))
            return;
        int w = source.width;
        int h = source.height;
        RenderTexture half = RenderTexture.GetTemporary((int)(w / 2.0), (int)(h / 2.0), 0);
        RenderTexture quarter1 = RenderTexture.GetTemporary((int)(w / 4.0), (int)(h / 4.0), 0);
        RenderTexture quarter2 = RenderTexture.GetTemporary((int)(w / 4.0), (int)(h / 4.0), 0);
        try
        {
            Graphics.Blit(source, half);
            Graphics.Blit(half, quarter1);
            BlurRounds(blurMaterial, quarter1, quarter2, 1, new Vector4(0.0f, spread / quarter1.height, 0.0f, 0.0f),
                       new Vector4(spread / quarter1.width, 0.0f, 0.0f, 0.0f));

            compositeMaterial.SetTexture(BlurCompositeNames.BlurredTex, quarter1);
            compositeMaterial.SetFloat(EffectPropertyNames.AdditiveIntensity, strength);
            compositeMaterial.SetFloat(EffectPropertyNames.Threshold, cutoff);
            Graphics.Blit(source, destination, compositeMaterial);
        }
        finally
        {
            RenderTexture.ReleaseTemporary(half);
            RenderTexture.ReleaseTemporary(quarter1);
            RenderTexture.ReleaseTemporary(quarter2);
        }
    }
}
