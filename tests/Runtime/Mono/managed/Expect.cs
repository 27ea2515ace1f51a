using System;
using System.Collections.Generic;
using VeltoEngine;

// Checks of managed tests (ManagedTestRunner). A failed check records
// "<test>: <what>: <details>" and the test goes on. Floats compare by their
// IEEE bits (so 0 and -0 differ; any NaN matches any NaN) unless a tolerance
// is given.
public static class Expect
{
    private static string s_Test = "";
    private static List<string> s_Failures = new List<string>();

    public static void BeginTest(string name)
    {
        s_Test = name;
        s_Failures = new List<string>();
    }

    public static List<string> EndTest()
    {
        List<string> failures = s_Failures;
        s_Failures = new List<string>();
        return failures;
    }

    public static void Fail(string text)
    {
        s_Failures.Add(s_Test + ": " + text);
    }

    public static void True(bool condition, string what)
    {
        if (!condition)
            Fail(what + ": expected true");
    }

    public static void False(bool condition, string what)
    {
        if (condition)
            Fail(what + ": expected false");
    }

    public static void Equal(int expected, int actual, string what)
    {
        if (expected != actual)
            Fail(what + ": expected " + expected + ", got " + actual);
    }

    public static void Equal(string expected, string actual, string what)
    {
        if (expected != actual)
            Fail(what + ": expected \"" + expected + "\", got \"" + actual + "\"");
    }

    public static void Equal(object expected, object actual, string what)
    {
        if (!object.Equals(expected, actual))
            Fail(what + ": expected " + Describe(expected) + ", got " + Describe(actual));
    }

    public static void Same(float expected, float actual, string what)
    {
        if (!SameBits(expected, actual))
            Fail(what + ": expected " + Describe(expected) + ", got " + Describe(actual));
    }

    public static void Same(Vector2 expected, Vector2 actual, string what)
    {
        Same(expected.x, actual.x, what + " x");
        Same(expected.y, actual.y, what + " y");
    }

    public static void Same(Vector3 expected, Vector3 actual, string what)
    {
        Same(expected.x, actual.x, what + " x");
        Same(expected.y, actual.y, what + " y");
        Same(expected.z, actual.z, what + " z");
    }

    public static void Same(Vector4 expected, Vector4 actual, string what)
    {
        Same(expected.x, actual.x, what + " x");
        Same(expected.y, actual.y, what + " y");
        Same(expected.z, actual.z, what + " z");
        Same(expected.w, actual.w, what + " w");
    }

    public static void Same(Quaternion expected, Quaternion actual, string what)
    {
        Same(new Vector4(expected.x, expected.y, expected.z, expected.w),
            new Vector4(actual.x, actual.y, actual.z, actual.w), what);
    }

    public static void Same(Color expected, Color actual, string what)
    {
        Same(new Vector4(expected.r, expected.g, expected.b, expected.a),
            new Vector4(actual.r, actual.g, actual.b, actual.a), what);
    }

    public static void Same(Rect expected, Rect actual, string what)
    {
        Same(new Vector4(expected.x, expected.y, expected.width, expected.height),
            new Vector4(actual.x, actual.y, actual.width, actual.height), what);
    }

    public static void Same(Matrix4x4 expected, Matrix4x4 actual, string what)
    {
        for (int i = 0; i < 16; ++i)
            Same(expected[i], actual[i], what + " [" + i + "]");
    }

    public static void Near(float expected, float actual, float tolerance, string what)
    {
        if (!(Math.Abs((double)expected - actual) <= tolerance))
            Fail(what + ": expected " + Describe(expected) + " within " + tolerance + ", got " + Describe(actual));
    }

    public static void Near(Vector3 expected, Vector3 actual, float tolerance, string what)
    {
        Near(expected.x, actual.x, tolerance, what + " x");
        Near(expected.y, actual.y, tolerance, what + " y");
        Near(expected.z, actual.z, tolerance, what + " z");
    }

    public static void Near(Quaternion expected, Quaternion actual, float tolerance, string what)
    {
        Near(expected.x, actual.x, tolerance, what + " x");
        Near(expected.y, actual.y, tolerance, what + " y");
        Near(expected.z, actual.z, tolerance, what + " z");
        Near(expected.w, actual.w, tolerance, what + " w");
    }

    // The action must throw exactly an exception of class T.
    public static void Throws<T>(Action action, string what) where T : Exception
    {
        try
        {
            action();
        }
        catch (Exception e)
        {
            if (e.GetType() != typeof(T))
                Fail(what + ": expected " + typeof(T).Name + ", got " + e.GetType().Name);
            return;
        }
        Fail(what + ": expected " + typeof(T).Name + ", nothing was thrown");
    }

    private static bool SameBits(float a, float b)
    {
        if (float.IsNaN(a) || float.IsNaN(b))
            return float.IsNaN(a) && float.IsNaN(b);
        return BitConverter.SingleToInt32Bits(a) == BitConverter.SingleToInt32Bits(b);
    }

    private static string Describe(float value)
    {
        return value.ToString("R") + " (0x" + BitConverter.SingleToInt32Bits(value).ToString("X8") + ")";
    }

    private static string Describe(object value)
    {
        return value != null ? value.ToString() : "null";
    }
}
