using VeltoEngine;

// Blends the image towards its ramp colour (the ramp texture indexed by
// luminance) by amount.
public class TexFloatPass : PostPassBase
{
    public Texture rampTexture;
    public float amount = 0.0f;

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        material.SetTexture(PostPassPropertyNames.RampTex, rampTexture);
        material.SetFloat(PostPassPropertyNames.RampBlend, amount);
        Graphics.Blit(source, destination, material);
    }
}
