using System;
using VeltoEngine;

// GL and Graphics on the recording device.
public static class GLTests
{
    private const int kWorld = 0;
    private const int kView = 1;
    private const int kProjection = 2;

    // A translation by (n, 0, 0): one distinct matrix per number.
    private static Matrix4x4 Numbered(float n)
    {
        Matrix4x4 matrix = Matrix4x4.identity;
        matrix[0, 3] = n;
        return matrix;
    }

    private static Matrix4x4 DeviceMatrix(int which)
    {
        Matrix4x4 matrix;
        GraphicsTestHooks.DeviceMatrix(which, out matrix);
        return matrix;
    }

    private static void SetDeviceMatrix(int which, Matrix4x4 matrix)
    {
        GraphicsTestHooks.SetDeviceMatrix(which, ref matrix);
    }

    private static void ExpectMatrix(Matrix4x4 expected, int which, string what)
    {
        Matrix4x4 actual = DeviceMatrix(which);
        for (int i = 0; i < 16; ++i)
            Expect.Same(expected[i], actual[i], what + " [" + i + "]");
    }

    private static void SetAll(float n)
    {
        SetDeviceMatrix(kView, Numbered(n));
        SetDeviceMatrix(kWorld, Numbered(n + 0.25f));
        SetDeviceMatrix(kProjection, Numbered(n + 0.5f));
    }

    private static void ExpectAll(float n, string what)
    {
        ExpectMatrix(Numbered(n), kView, what + " view");
        ExpectMatrix(Numbered(n + 0.25f), kWorld, what + " world");
        ExpectMatrix(Numbered(n + 0.5f), kProjection, what + " projection");
    }

    private static int Count(string log, string text)
    {
        int count = 0;
        foreach (string line in log.Split('|'))
        {
            if (line.Contains(text))
                ++count;
        }
        return count;
    }

    public static void BeginTakesTheFourModesOnly()
    {
        int[] modes = { 4, 5, 7, 1 };   // triangles, triangle strip, quads, lines
        int[] primitives = { 0, 1, 2, 3 };
        for (int i = 0; i < modes.Length; ++i)
        {
            GraphicsTestHooks.TakeDeviceCalls();
            GL.Begin(modes[i]);
            GL.End();
            Expect.Equal("ImmediateBegin(" + primitives[i] + ")\nImmediateEnd()", GraphicsTestHooks.TakeDeviceCalls(),
                "mode " + modes[i]);
        }
        int[] refused = { 0, 2, 3, 6, 8, -1 };
        foreach (int mode in refused)
        {
            GraphicsTestHooks.TakeDeviceCalls();
            Expect.Equal("Invalid mode for GL.Begin",
                GraphicsTestSupport.MessageOf<VeltoException>(() => GL.Begin(mode), "mode " + mode), "mode " + mode);
            Expect.Equal("", GraphicsTestHooks.TakeDeviceCalls(), "mode " + mode + " begins nothing");
        }
    }

    public static void VerticesAndTextureCoordinatesReachTheDevice()
    {
        GraphicsTestHooks.TakeDeviceCalls();
        GL.Begin(7);   // quads
        GL.TexCoord2(0.5f, 1f);
        GL.MultiTexCoord2(1, 0.25f, 0f);
        GL.Vertex3(1f, 2f, 3f);
        GL.End();
        string calls = GraphicsTestHooks.TakeDeviceCalls();
        Expect.Equal(1, GraphicsTestSupport.Count(calls, "ImmediateTexCoordAll"), "all units");
        Expect.Equal(1, GraphicsTestSupport.Count(calls, "ImmediateTexCoord"), "one unit");
        Expect.Equal(1, GraphicsTestSupport.Count(calls, "ImmediateVertex"), "vertex");
    }

    public static void ClearTranslatesItsFlags()
    {
        Color color = new Color(0.5f, 0.25f, 1f, 1f);
        GraphicsTestHooks.TakeDeviceCalls();
        GL.Clear(false, true, color);
        Expect.Equal("Clear(1, (0.5, 0.25, 1, 1), 1, 0)", GraphicsTestHooks.TakeDeviceCalls(), "colour only");
        GL.Clear(true, false, color);
        Expect.Equal("Clear(6, (0.5, 0.25, 1, 1), 1, 0)", GraphicsTestHooks.TakeDeviceCalls(), "depth and stencil");
        GL.Clear(true, true, color);
        Expect.Equal("Clear(7, (0.5, 0.25, 1, 1), 1, 0)", GraphicsTestHooks.TakeDeviceCalls(), "everything");
        GL.ClearWithSkybox(true, null);
        Expect.Equal("", GraphicsTestHooks.TakeDeviceCalls(), "no camera, nothing cleared");
    }

    public static void LoadCallsSetTheDeviceMatrices()
    {
        SetAll(3f);
        GL.LoadIdentity();
        ExpectMatrix(Matrix4x4.identity, kView, "identity view");
        ExpectMatrix(Matrix4x4.identity, kWorld, "identity world");
        GL.LoadProjectionMatrix(Numbered(9f));
        ExpectMatrix(Numbered(9f), kProjection, "projection");
        GL.LoadOrtho();
        Matrix4x4 ortho = DeviceMatrix(kProjection);
        Expect.Near(2f, ortho.m00, 1e-5f, "unit width");
        Expect.Near(2f, ortho.m11, 1e-5f, "unit height");
        ExpectMatrix(Matrix4x4.identity, kView, "ortho view");
    }

    public static void PushAndPopRestoreTheMatrices()
    {
        SetAll(1f);
        GL.PushMatrix();
        SetAll(2f);
        GL.PushMatrix();
        SetAll(3f);
        GL.PopMatrix();
        ExpectAll(2f, "first pop");
        GL.PopMatrix();
        ExpectAll(1f, "second pop");
    }

    public static void TheSixteenthPushIsRefused()
    {
        for (int i = 1; i <= 15; ++i)
        {
            SetAll(i);
            GL.PushMatrix();
        }
        SetAll(16f);
        LogRecorder.Start();
        GL.PushMatrix();
        string log = LogRecorder.Stop();
        Expect.Equal(3, Count(log, "Matrix stack full depth reached"), "once per stack: " + log);
        GL.PopMatrix();
        ExpectAll(15f, "the fifteenth push comes back");
        for (int i = 14; i >= 1; --i)
            GL.PopMatrix();
        ExpectAll(1f, "the first push comes back");
    }

    // The bottom entries are identity at start and then what the first
    // outstanding push saved.
    public static void PopWithoutPushLoadsTheBottomEntries()
    {
        SetAll(4f);
        GL.PushMatrix();
        GL.PopMatrix();
        SetAll(5f);
        LogRecorder.Start();
        GL.PopMatrix();
        string log = LogRecorder.Stop();
        Expect.Equal(3, Count(log, "Matrix stack empty"), "once per stack: " + log);
        ExpectAll(4f, "bottom entries");
    }
}
