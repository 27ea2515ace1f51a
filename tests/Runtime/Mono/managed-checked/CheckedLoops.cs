using System.Collections;
using VeltoScript.Lang;

// Loops as the script-language copies of scripts compile them: over the
// module's enumerators, with overflow checks on for the whole assembly.
public static class CheckedLoops
{
    // The sum of the int elements; overflow throws.
    public static int Sum(object values)
    {
        int total = 0;
        IEnumerator e = ScriptRuntimeServices.GetEnumerator(values);
        while (e.MoveNext())
            total += (int)e.Current;
        return total;
    }

    // Doubles every int element in place, as "for v in values: v *= 2" writes back.
    public static void DoubleAll(object values)
    {
        IEnumerator e = ScriptRuntimeServices.GetEnumerator(values);
        while (e.MoveNext())
        {
            int v = (int)e.Current;
            v *= 2;
            ScriptRuntimeServices.UpdateCurrent(e, v);
        }
    }
}
