using System.Globalization;
using VeltoEngine;

// The probes' log lines, which the level tests read from the player's log:
//   "KitProbe: ok NAME"            a rule held
//   "KitProbe: FAIL NAME: DETAIL"  a rule broke
//   "KitProbe: NAME VALUES"        a value to compare against a table
public static class KitLog
{
    public static void Line(string text)
    {
        Debug.Log("KitProbe: " + text);
    }

    public static bool Check(string name, bool ok, string detail)
    {
        Line(ok ? "ok " + name : "FAIL " + name + ": " + detail);
        return ok;
    }

    public static bool Near(string name, float actual, float expected, float tolerance)
    {
        return Check(name, Mathf.Abs(actual - expected) <= tolerance,
                     "got " + Number(actual) + ", expected " + Number(expected));
    }

    public static string Number(float value)
    {
        return value.ToString("0.0000", CultureInfo.InvariantCulture);
    }

    public static string Vector(Vector3 value)
    {
        return "(" + Number(value.x) + ", " + Number(value.y) + ", " + Number(value.z) + ")";
    }
}
