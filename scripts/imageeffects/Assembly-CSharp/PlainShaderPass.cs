using VeltoEngine;

// One blit through the shader, which takes no parameters.
public class PlainShaderPass : PostPassBase
{
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        Graphics.Blit(source, destination, material);
    }
}
