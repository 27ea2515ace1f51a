using VeltoEngine;

// The script side of the blit benchmark: count blits of source into an 8 x 8
// temporary through a one-pass material, as an effect's OnRenderImage does.
public static class BlitLoop
{
    public static void Run(Texture source, Material material, int count)
    {
        RenderTexture target = RenderTexture.GetTemporary(8, 8);
        for (int i = 0; i < count; i++)
            Graphics.Blit(source, target, material);
        RenderTexture.ReleaseTemporary(target);
    }
}
