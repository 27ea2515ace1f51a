using System;
using System.Reflection;
using System.Runtime.CompilerServices;
using VeltoEngine;

// Internal calls of the test binary (PostPassEffectTests.cpp).
public static class EffectTestHooks
{
    // A shader of scripts/imageeffects/shaders, by file name.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern Shader LoadShader(string file);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern Shader ShaderFromText(string text);

    // NaN when the material has no such property.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern float FloatOf(Material material, string name);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void VectorOf(Material material, string name, out Vector4 value);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void MatrixOf(Material material, string name, out Matrix4x4 value);

    // The device texture the property holds: 0 none, -1 no such property.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int TextureIDOf(Material material, string name);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int TextureID(Texture texture);

    // Gives the texture a negative texel height, as a device that stores
    // render textures upside down would.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void StoreUpsideDown(RenderTexture texture);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SeedRandom(int seed);

    // The next Time.deltaTime.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void StepTime(float seconds);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetRenderTexturesEnabled(bool enabled);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetDepthFormatSupported(bool supported);

    // RGBA 0-255.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void ReadPixel(RenderTexture texture, int x, int y, out Vector4 value);

    // The content tool's messages for the text; "" when it accepts it.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern string CheckShaderText(string text);

    // A game object with a camera and the effect, started as AddComponent does
    // (Awake and OnEnable; Start is the test's to call).
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern MonoBehaviour NewEffect(string className);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool IsEnabled(Behaviour behaviour);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int HideFlagsOf(VeltoEngine.Object target);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetFarClipPlane(Camera camera, float distance);

    // Traces the blits from here on, one line each: kind, source and
    // destination sizes, shader name, pass and the material's values.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void StartBlits();

    // The blits since StartBlits, one a line; tracing stops.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern string TakeBlits();
}

// Shared steps of the effect tests.
public static class EffectTest
{
    private const BindingFlags kAnyInstance = BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic;
    private const BindingFlags kAnyStatic = BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic;

    public static T New<T>() where T : MonoBehaviour
    {
        return (T)EffectTestHooks.NewEffect(typeof(T).Name);
    }

    // Runs an engine message (or any method) of the behaviour by name.
    public static object Send(object target, string method, params object[] arguments)
    {
        for (Type type = target.GetType(); type != null; type = type.BaseType)
        {
            MethodInfo info = type.GetMethod(method, kAnyInstance | BindingFlags.DeclaredOnly);
            if (info != null)
            {
                try
                {
                    return info.Invoke(target, arguments);
                }
                catch (TargetInvocationException e)
                {
                    throw e.InnerException;
                }
            }
        }
        throw new MissingMethodException(target.GetType().Name, method);
    }

    public static void Start(MonoBehaviour effect)
    {
        Send(effect, "Start");
    }

    public static void Render(MonoBehaviour effect, RenderTexture source, RenderTexture destination)
    {
        Send(effect, "OnRenderImage", source, destination);
    }

    // A private field, looked up along the base classes.
    public static object Field(object target, string name)
    {
        for (Type type = target.GetType(); type != null; type = type.BaseType)
        {
            FieldInfo info = type.GetField(name, kAnyInstance | BindingFlags.DeclaredOnly);
            if (info != null)
                return info.GetValue(target);
        }
        throw new MissingFieldException(target.GetType().Name, name);
    }

    public static Material MaterialField(object target, string name)
    {
        return (Material)Field(target, name);
    }

    public static object StaticField(Type type, string name)
    {
        return type.GetField(name, kAnyStatic).GetValue(null);
    }

    public static void SetStaticField(Type type, string name, object value)
    {
        type.GetField(name, kAnyStatic).SetValue(null, value);
    }

    // The traced blits of one frame of the effect.
    public static string[] TracedFrame(MonoBehaviour effect, RenderTexture source, RenderTexture destination)
    {
        EffectTestHooks.StartBlits();
        Render(effect, source, destination);
        string text = EffectTestHooks.TakeBlits();
        return text.Length == 0 ? new string[0] : text.Split('\n');
    }

    // The traced lines through a shader.
    public static string[] Through(string[] blits, string shaderName)
    {
        System.Collections.Generic.List<string> lines = new System.Collections.Generic.List<string>();
        foreach (string line in blits)
        {
            if (line.Contains(" shader \"" + shaderName + "\" "))
                lines.Add(line);
        }
        return lines.ToArray();
    }

    public static void StartsWith(string expected, string line, string what)
    {
        if (line == null || !line.StartsWith(expected))
            Expect.Fail(what + ": expected a line starting \"" + expected + "\", got \"" + line + "\"");
    }

    public static void Contains(string expected, string line, string what)
    {
        if (line == null || !line.Contains(expected))
            Expect.Fail(what + ": expected \"" + expected + "\" in \"" + line + "\"");
    }

    // A render texture of one colour.
    public static RenderTexture Filled(int width, int height, Color color)
    {
        RenderTexture texture = new RenderTexture(width, height, 0);
        RenderTexture.active = texture;
        GL.Clear(false, true, color);
        RenderTexture.active = null;
        return texture;
    }

    public static Vector4 Vector(Material material, string name)
    {
        Vector4 value;
        EffectTestHooks.VectorOf(material, name, out value);
        return value;
    }

    public static Matrix4x4 Matrix(Material material, string name)
    {
        Matrix4x4 value;
        EffectTestHooks.MatrixOf(material, name, out value);
        return value;
    }

    public static Vector4 Pixel(RenderTexture texture, int x, int y)
    {
        Vector4 value;
        EffectTestHooks.ReadPixel(texture, x, y, out value);
        return value;
    }

    public static void Near(Vector4 expected, Vector4 actual, float tolerance, string what)
    {
        if (!(Mathf.Abs(expected.x - actual.x) <= tolerance && Mathf.Abs(expected.y - actual.y) <= tolerance
              && Mathf.Abs(expected.z - actual.z) <= tolerance && Mathf.Abs(expected.w - actual.w) <= tolerance))
            Expect.Fail(what + ": expected " + Text(expected) + " within " + tolerance + ", got " + Text(actual));
    }

    public static void Near(Matrix4x4 expected, Matrix4x4 actual, float tolerance, string what)
    {
        for (int i = 0; i < 16; i++)
        {
            if (!(Mathf.Abs(expected[i] - actual[i]) <= tolerance))
            {
                Expect.Fail(what + ": element " + i + " expected " + expected[i].ToString("R") + ", got "
                            + actual[i].ToString("R"));
                return;
            }
        }
    }

    public static string Text(Vector4 value)
    {
        return "(" + value.x.ToString("R") + ", " + value.y.ToString("R") + ", " + value.z.ToString("R") + ", "
               + value.w.ToString("R") + ")";
    }

    // Pixel bytes of a colour, as a render texture of 8 bits per channel holds it.
    public static Vector4 Bytes(Color color)
    {
        return new Vector4(Mathf.Round(color.r * 255f), Mathf.Round(color.g * 255f), Mathf.Round(color.b * 255f),
                           Mathf.Round(color.a * 255f));
    }
}
