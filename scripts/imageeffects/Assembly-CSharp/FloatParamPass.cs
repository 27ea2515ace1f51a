using VeltoEngine;

// Blends the image towards its negative by amount squared (so a negative
// amount acts as its absolute value).
public class FloatParamPass : PostPassBase
{
    public float amount = 0.2f;

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        material.SetFloat(PostPassPropertyNames.InvertAmount, amount * amount);
        Graphics.Blit(source, destination, material);
    }
}
