using System;
using VeltoEngine;

// Checks of the game's rule scenarios (GameRuleRunner). A failed check logs
// "RULE FAIL <rule>: <what>: <details>" at once and the rule goes on, so one
// run lists every failing case.
public static class Check
{
    private static string s_Rule = "";
    private static int s_Failures = 0;

    public static int Failures
    {
        get { return s_Failures; }
    }

    public static void Begin(string rule)
    {
        s_Rule = rule;
    }

    public static void Fail(string text)
    {
        ++s_Failures;
        Debug.Log("RULE FAIL " + s_Rule + ": " + text);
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

    public static void Equal(bool expected, bool actual, string what)
    {
        if (expected != actual)
            Fail(what + ": expected " + expected + ", got " + actual);
    }

    public static void Equal(string expected, string actual, string what)
    {
        if (expected != actual)
            Fail(what + ": expected \"" + expected + "\", got \"" + actual + "\"");
    }

    public static void Same(VeltoEngine.Object expected, VeltoEngine.Object actual, string what)
    {
        if (expected != actual)
            Fail(what + ": expected " + Describe(expected) + ", got " + Describe(actual));
    }

    public static void Near(float expected, float actual, float tolerance, string what)
    {
        if (!(Math.Abs((double)expected - actual) <= tolerance))
            Fail(what + ": expected " + expected.ToString("R") + " within " + tolerance + ", got " + actual.ToString("R"));
    }

    public static void Between(float least, float most, float actual, string what)
    {
        if (!(actual >= least && actual <= most))
            Fail(what + ": expected " + least + " to " + most + ", got " + actual.ToString("R"));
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

    private static string Describe(VeltoEngine.Object value)
    {
        return value == null ? "null" : value.name;
    }
}
