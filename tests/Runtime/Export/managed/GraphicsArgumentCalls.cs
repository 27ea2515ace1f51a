using VeltoEngine;
using Object = VeltoEngine.Object;

// One texture or GL call with arguments the bindings must check, each run by
// the native argument tests (GraphicsBindingTests.cpp); the result described
// as text.
public static class GraphicsArgumentCalls
{
    private static string Describe(Color[] colors)
    {
        return colors == null ? "null" : "array " + colors.Length;
    }

    public static string GetPixelsNegativeWidth()
    {
        return Describe(new Texture2D(4, 4).GetPixels(0, 0, -3, 2, 0));
    }

    public static string GetPixelsNegativeBoth()
    {
        return Describe(new Texture2D(4, 4).GetPixels(0, 0, -65536, -65536, 0));
    }

    public static string GetPixelsHugeBlock()
    {
        return Describe(new Texture2D(4, 4).GetPixels(0, 0, 65536, 65536, 0));
    }

    public static string GetPixelsOutside()
    {
        return Describe(new Texture2D(4, 4).GetPixels(3, 3, 2, 2, 0));
    }

    public static string SetPixelsNegativeHeight()
    {
        new Texture2D(4, 4).SetPixels(0, 0, 2, -1, new Color[4], 0);
        return "";
    }

    public static string SetPixelsShortArray()
    {
        new Texture2D(4, 4).SetPixels(0, 0, 2, 2, new Color[3], 0);
        return "";
    }

    public static string CreateTooWide()
    {
        new Texture2D(10001, 1);
        return "";
    }

    public static string CreateUnknownFormat()
    {
        new Texture2D(4, 4, (TextureFormat)21, false);
        return "";
    }

    public static string WidthOfDestroyed()
    {
        Texture2D texture = new Texture2D(1, 1);
        Object.DestroyImmediate(texture);
        return texture.width.ToString();
    }

    public static string BeginInvalidMode()
    {
        GL.Begin(2);
        return "";
    }

    public static string BlitWithoutMaterial()
    {
        Graphics.Blit(null, null, null, 0);
        return "";
    }

    public static string BlitMultiTapWithoutMaterial()
    {
        Graphics.BlitMultiTap(null, null, null, new Vector2[] { new Vector2(1, 0) });
        return "";
    }

    public static string ClearWithSkyboxWithoutCamera()
    {
        GL.ClearWithSkybox(false, null);
        return "";
    }

    public static string ReleaseNullTemporary()
    {
        RenderTexture.ReleaseTemporary(null);
        return "";
    }

    public static string ActivateDestroyedRenderTexture()
    {
        RenderTexture texture = new RenderTexture(8, 8, 0);
        Object.DestroyImmediate(texture);
        RenderTexture.active = texture;
        return "";
    }
}
