using System;
using System.Runtime.CompilerServices;
using System.Security;
using VeltoEngine;
using Object = VeltoEngine.Object;

// Native state the texture and GL tests read (GraphicsBindingTests.cpp).
public static class GraphicsTestHooks
{
    // The recording device's calls since the last take, one per line.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern string TakeDeviceCalls();

    // A 4 x 4 ARGB32 texture as loading leaves one, named, readable or not,
    // with the read access as given.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern Texture2D MakeLoadedTexture(string name, bool readable, bool readAllowed);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int TextureCount();

    // "filter wrap aniso" of a texture.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern string Settings(Texture texture);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool HasImageData(Texture2D texture);

    // "colour format, depth format, made by script, created" of a render texture.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern string Describe(RenderTexture texture);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool IsActive(RenderTexture texture);

    // 0 world, 1 view, 2 projection.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void DeviceMatrix(int which, out Matrix4x4 matrix);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetDeviceMatrix(int which, ref Matrix4x4 matrix);
}

// Helpers of the graphics tests.
public static class GraphicsTestSupport
{
    // The message of the exception the action throws, which must be of class T.
    public static string MessageOf<T>(Action action, string what) where T : Exception
    {
        try
        {
            action();
        }
        catch (Exception e)
        {
            if (e.GetType() != typeof(T))
                Expect.Fail(what + ": expected " + typeof(T).Name + ", got " + e.GetType().Name + ": " + e.Message);
            return e.Message;
        }
        Expect.Fail(what + ": expected " + typeof(T).Name + ", nothing was thrown");
        return "";
    }

    // Colours whose channels are whole multiples of 1/255, so that 8-bit
    // formats keep them exactly.
    public static Color[] Pattern(int count, int seed)
    {
        Color[] colors = new Color[count];
        for (int i = 0; i < count; ++i)
        {
            int v = (seed + i * 37) % 256;
            colors[i] = new Color(v / 255f, (255 - v) / 255f, ((v * 7) % 256) / 255f, ((v * 3) % 256) / 255f);
        }
        return colors;
    }

    public static void SameColors(Color[] expected, Color[] actual, string what)
    {
        if (actual == null)
        {
            Expect.Fail(what + ": got null");
            return;
        }
        Expect.Equal(expected.Length, actual.Length, what + " length");
        for (int i = 0; i < expected.Length && i < actual.Length; ++i)
        {
            Expect.Near(expected[i].r, actual[i].r, 1e-6f, what + " [" + i + "] r");
            Expect.Near(expected[i].g, actual[i].g, 1e-6f, what + " [" + i + "] g");
            Expect.Near(expected[i].b, actual[i].b, 1e-6f, what + " [" + i + "] b");
            Expect.Near(expected[i].a, actual[i].a, 1e-6f, what + " [" + i + "] a");
        }
    }

    // Takes a value the test only reads for its exception.
    public static void Use(int value)
    {
    }

    public static int Count(string calls, string name)
    {
        int count = 0;
        foreach (string line in calls.Split('\n'))
        {
            if (line.StartsWith(name + "("))
                ++count;
        }
        return count;
    }
}

// Texture, Texture2D and RenderTexture on the recording device.
public static class TextureTests
{
    private const string kNotReadable =
        "Texture '{0}' is not readable, the texture memory can not be accessed from scripts. You can make the " +
        "texture readable in the Texture Import Settings.";

    public static void PixelsRoundTripThroughSetPixelsGetPixelsAndApply()
    {
        Texture2D texture = new Texture2D(4, 2);
        Color[] colors = GraphicsTestSupport.Pattern(8, 11);
        texture.SetPixels(colors);
        GraphicsTestSupport.SameColors(colors, texture.GetPixels(), "before Apply");
        GraphicsTestHooks.TakeDeviceCalls();
        texture.Apply();
        Expect.Equal(1, GraphicsTestSupport.Count(GraphicsTestHooks.TakeDeviceCalls(), "UploadTexture2D"), "one upload");
        GraphicsTestSupport.SameColors(colors, texture.GetPixels(), "after Apply");
        Expect.True(GraphicsTestHooks.HasImageData(texture), "still in memory");

        // A block: the second and third texel of the upper row.
        Color[] block = texture.GetPixels(1, 1, 2, 1, 0);
        GraphicsTestSupport.SameColors(new Color[] { colors[5], colors[6] }, block, "block");

        // Written as a block, read back whole.
        Color[] two = GraphicsTestSupport.Pattern(2, 200);
        texture.SetPixels(2, 0, 2, 1, two, 0);
        colors[2] = two[0];
        colors[3] = two[1];
        GraphicsTestSupport.SameColors(colors, texture.GetPixels(0), "after a block write");
    }

    public static void SetPixelWritesOneTexel()
    {
        Texture2D texture = new Texture2D(2, 2, TextureFormat.RGBA32, false);
        texture.SetPixel(1, 0, Color.red);
        GraphicsTestSupport.SameColors(new Color[] { Color.red }, texture.GetPixels(1, 0, 1, 1, 0), "texel");
        GraphicsTestSupport.SameColors(new Color[] { new Color(0, 0, 0, 0) }, texture.GetPixels(0, 0, 1, 1, 0),
            "its neighbour");
    }

    public static void MipLevelsRebuildOnApplyAndKeepTheirSizes()
    {
        Texture2D texture = new Texture2D(16, 4);
        Color[] grey = new Color[64];
        for (int i = 0; i < grey.Length; ++i)
            grey[i] = new Color(0.2f, 0.4f, 0.6f, 0.8f);
        texture.SetPixels(grey);
        texture.Apply();
        Color[] level3 = texture.GetPixels(3);
        Expect.Equal(2, level3.Length, "16 x 4 at level 3 reads 2 x 1");
        Expect.Near(0.4f, level3[1].g, 1.0f / 255f, "rebuilt from level 0");

        // Sizes never drop below 1; the level itself is checked natively.
        LogRecorder.Start();
        Color[] beyond = new Texture2D(4, 4).GetPixels(5);
        string log = LogRecorder.Stop();
        Expect.Equal(1, beyond.Length, "1 x 1 block");
        Expect.True(log.Contains("Invalid mip level"), "level reported: " + log);
    }

    public static void BlockSizesAtTheEdges()
    {
        Texture2D texture = new Texture2D(4, 4);
        Expect.Equal(0, texture.GetPixels(0, 0, 0, 5, 0).Length, "0 x n is empty");
        Expect.True(texture.GetPixels(0, 0, 65536, 65536, 0) == null, "65536 x 65536 is null");
        // Fits 32 bits as a count, not as bytes of colours.
        Expect.True(texture.GetPixels(0, 0, 40000, 40000, 0) == null, "40000 x 40000 is null");
    }

    public static void NegativeBlockSizesAreRefused()
    {
        Texture2D texture = new Texture2D(4, 4);
        Color[] before = texture.GetPixels();
        string message = GraphicsTestSupport.MessageOf<VeltoException>(
            () => texture.GetPixels(0, 0, -1, -1, 0), "GetPixels -1 x -1");
        Expect.Equal("Texture2D.GetPixels: the block size -1 x -1 is negative; width and height must be 0 or more",
            message, "GetPixels message");
        GraphicsTestSupport.MessageOf<VeltoException>(
            () => texture.GetPixels(0, 0, -65536, -65536, 0), "GetPixels -65536 x -65536");
        message = GraphicsTestSupport.MessageOf<VeltoException>(
            () => texture.SetPixels(0, 0, -2, 3, new Color[16], 0), "SetPixels -2 x 3");
        Expect.Equal("Texture2D.SetPixels: the block size -2 x 3 is negative; width and height must be 0 or more",
            message, "SetPixels message");
        GraphicsTestSupport.MessageOf<VeltoException>(
            () => texture.SetPixels(0, 0, 2, -2, new Color[16], 0), "SetPixels 2 x -2");
        GraphicsTestSupport.SameColors(before, texture.GetPixels(), "unchanged");
    }

    public static void ANullArrayCountsAsEmpty()
    {
        Texture2D texture = new Texture2D(2, 2);
        Color[] before = texture.GetPixels();
        LogRecorder.Start();
        texture.SetPixels(0, 0, 2, 2, null, 0);
        string log = LogRecorder.Stop();
        Expect.True(log.Contains("Array size must be at least width*height"), "reported: " + log);
        GraphicsTestSupport.SameColors(before, texture.GetPixels(), "unchanged");
        texture.SetPixels(0, 0, 0, 0, null, 0);   // an empty block needs no colours
    }

    public static void AnUnreadableTextureRaisesOnEveryPixelCall()
    {
        Texture2D texture = new Texture2D(4, 4);
        texture.name = "Painted";
        GraphicsTestHooks.TakeDeviceCalls();
        texture.Apply(false, true);
        Expect.Equal(1, GraphicsTestSupport.Count(GraphicsTestHooks.TakeDeviceCalls(), "UploadTexture2D"), "uploaded");
        Expect.False(GraphicsTestHooks.HasImageData(texture), "image dropped after the upload");
        string expected = string.Format(kNotReadable, "Painted");
        Expect.Equal(expected, GraphicsTestSupport.MessageOf<VeltoException>(() => texture.GetPixels(), "GetPixels"),
            "GetPixels");
        Expect.Equal(expected, GraphicsTestSupport.MessageOf<VeltoException>(
            () => texture.SetPixels(new Color[16]), "SetPixels"), "SetPixels");
        Expect.Equal(expected, GraphicsTestSupport.MessageOf<VeltoException>(
            () => texture.SetPixel(0, 0, Color.red), "SetPixel"), "SetPixel");
        Expect.Equal(expected, GraphicsTestSupport.MessageOf<VeltoException>(() => texture.Apply(), "Apply"),
            "Apply");

        Texture2D loaded = GraphicsTestHooks.MakeLoadedTexture("Locked", false, true);
        Expect.Equal(string.Format(kNotReadable, "Locked"),
            GraphicsTestSupport.MessageOf<VeltoException>(() => loaded.GetPixels(), "loaded"), "loaded unreadable");
    }

    public static void ReadingWithoutReadAccessIsASecurityError()
    {
        Texture2D texture = GraphicsTestHooks.MakeLoadedTexture("Guarded", true, false);
        Expect.Equal("No read access to the texture data: Guarded",
            GraphicsTestSupport.MessageOf<SecurityException>(() => texture.GetPixels(), "GetPixels"), "message");
        texture.SetPixels(GraphicsTestSupport.Pattern(16, 3));   // writing is allowed
    }

    public static void CreationChecksSizeAndFormat()
    {
        int before = GraphicsTestHooks.TextureCount();
        Expect.Equal("Failed to create texture because of invalid parameters.",
            GraphicsTestSupport.MessageOf<VeltoException>(() => new Texture2D(10001, 4), "10001 wide"), "width");
        GraphicsTestSupport.MessageOf<VeltoException>(() => new Texture2D(4, -1), "negative height");
        GraphicsTestSupport.MessageOf<VeltoException>(
            () => new Texture2D(4, 4, (TextureFormat)99, false), "unknown format");
        Expect.Equal(before, GraphicsTestHooks.TextureCount(), "nothing left behind");
        Texture2D widest = new Texture2D(10000, 1, TextureFormat.Alpha8, false);
        Expect.Equal(10000, widest.width, "10000 is accepted");
        Expect.Equal(before + 1, GraphicsTestHooks.TextureCount(), "one texture");
    }

    public static void SizesAndSettings()
    {
        Texture2D texture = new Texture2D(4, 2);
        Expect.Equal(4, texture.width, "width");
        Expect.Equal(2, texture.height, "height");
        Expect.Same(new Vector2(0.25f, 0.5f), texture.texelSize, "texel size");
        Expect.Throws<Exception>(() => texture.width = 8, "width is read-only");
        Expect.Throws<Exception>(() => texture.height = 8, "height is read-only");
        Expect.Equal(4, texture.width, "width kept");
        texture.filterMode = FilterMode.Point;
        texture.wrapMode = TextureWrapMode.Clamp;
        texture.anisoLevel = 4;
        Expect.Equal("0 1 4", GraphicsTestHooks.Settings(texture), "settings");

        Texture2D dead = new Texture2D(1, 1);
        Object.DestroyImmediate(dead);
        Expect.Throws<NullReferenceException>(() => GraphicsTestSupport.Use(dead.width), "destroyed width");
        Expect.Throws<NullReferenceException>(() => dead.wrapMode = TextureWrapMode.Repeat, "destroyed setting");
        Expect.Throws<NullReferenceException>(() => dead.GetPixels(), "destroyed pixels");
    }

    public static void RenderTexturesFromScripts()
    {
        RenderTexture texture = new RenderTexture(64, 32, 24);
        Expect.Equal(64, texture.width, "width");
        Expect.Equal(32, texture.height, "height");
        Expect.Equal("0 2 script uncreated", GraphicsTestHooks.Describe(texture), "default format, 24-bit depth");
        texture.depth = 16;
        texture.width = 128;
        Expect.Equal("0 1 script uncreated", GraphicsTestHooks.Describe(texture), "16-bit depth");
        texture.depth = 0;
        Expect.Equal("0 0 script uncreated", GraphicsTestHooks.Describe(texture), "no depth");
        Expect.Equal(128, texture.width, "resized");
        Expect.Same(new Vector2(1f / 128f, 1f / 32f), texture.texelSize, "texel size follows");

        RenderTexture.active = texture;
        Expect.True(GraphicsTestHooks.IsActive(texture), "active");
        Expect.Equal("0 0 script created", GraphicsTestHooks.Describe(texture), "surfaces made");
        LogRecorder.Start();
        texture.width = 16;
        string log = LogRecorder.Stop();
        Expect.True(log.Contains("Resizing of render texture that is loaded not supported!"), "refused: " + log);
        Expect.Equal(128, texture.width, "kept");
        RenderTexture.active = null;
        Expect.False(GraphicsTestHooks.IsActive(texture), "the screen again");

        Object.DestroyImmediate(texture);
        Expect.Throws<NullReferenceException>(() => texture.width = 4, "destroyed");
    }

    public static void TemporaryRenderTexturesComeFromThePool()
    {
        RenderTexture first = RenderTexture.GetTemporary(32, 16);
        Expect.Equal(32, first.width, "width");
        Expect.Equal("0 0 script uncreated", GraphicsTestHooks.Describe(first), "no depth, default format");
        RenderTexture.ReleaseTemporary(first);
        RenderTexture again = RenderTexture.GetTemporary(32, 16, 0);
        Expect.True(again == first, "returned one is lent again");
        RenderTexture deep = RenderTexture.GetTemporary(32, 16, 24, RenderTextureFormat.ARGB32);
        Expect.Equal("0 2 script uncreated", GraphicsTestHooks.Describe(deep), "24-bit depth");
        RenderTexture.ReleaseTemporary(deep);
        RenderTexture.ReleaseTemporary(again);
        RenderTexture.ReleaseTemporary(null);

        LogRecorder.Start();
        RenderTexture.ReleaseTemporary(new RenderTexture(8, 8, 0));
        string log = LogRecorder.Stop();
        Expect.True(log.Contains("Attempting to release RenderTexture that were not gotten as a temp buffer"),
            "a texture not lent out: " + log);
    }
}
