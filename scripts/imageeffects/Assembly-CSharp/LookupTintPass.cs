using VeltoEngine;

// Recolours the image through a ramp texture indexed by luminance.
public class LookupTintPass : PostPassBase
{
    public Texture rampTexture;

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        material.SetTexture(PostPassPropertyNames.RampTex, rampTexture);
        Graphics.Blit(source, destination, material);
    }
}
