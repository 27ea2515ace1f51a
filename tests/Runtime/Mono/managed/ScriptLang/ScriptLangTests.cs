using System;
using System.Collections;
using System.Collections.Generic;
using VeltoScript.Lang;

// The script-language runtime module (VeltoScript.Lang).

public static class ScriptArrayTests
{
    public static void AStringBecomesOneElement()
    {
        ScriptArray array = new ScriptArray("abc");
        Expect.Equal(1, array.ForwardToCollectionBase(), "count");
        Expect.Equal("abc", array[0], "element");
    }

    public static void AnEnumerableIsAppendedElementByElement()
    {
        ScriptArray array = new ScriptArray(new object[] { 1, null, "x" });
        Expect.Equal(3, array.Count, "count");
        Expect.Equal(null, array[1], "null element kept");
        Expect.Equal("1, , x", array.ToString(), "text");
        Expect.Equal("1|x", new ScriptArray(new object[] { 1, "x" }).Join("|"), "join");
    }

    public static void NullWhereAnEnumerableIsRequiredThrows()
    {
        Expect.Throws<ArgumentNullException>(() => new ScriptArray((IEnumerable)null), "constructor");
        Expect.Throws<ArgumentNullException>(() => new ScriptArray().AppendAll(null), "append");
        Expect.Throws<ArgumentNullException>(() => ScriptArray.FromObject(5), "not enumerable");
        Expect.True(ScriptArray.FromObject(null) == null, "null from null");
        Expect.Equal(2, ScriptArray.FromObject(new List<int> { 4, 5 }).Count, "from a list");
    }

    public static void WritingPastTheEndGrowsTheArray()
    {
        ScriptArray array = new ScriptArray();
        array[5] = "v";
        Expect.Equal(6, array.Count, "count");
        for (int i = 0; i < 5; ++i)
            Expect.Equal(null, array[i], "element " + i);
        Expect.Equal("v", array[5], "value");
        Expect.Throws<OverflowException>(() => array[int.MaxValue] = 1, "index overflow");
        Expect.Throws<ArgumentOutOfRangeException>(() => array[-1] = 1, "negative write");
        Expect.Throws<ArgumentOutOfRangeException>(() => { object o = array[6]; }, "read past the end");
    }

    public static void EnsureLengthNeverShrinks()
    {
        ScriptArray array = new ScriptArray(new int[] { 1, 2, 3, 4 });
        array.EnsureLength(2);
        Expect.Equal(4, array.Count, "count");
        array.EnsureLength(6);
        Expect.Equal(6, array.Count, "grown");
    }

    public static void AddReturnsTheIndex()
    {
        ScriptArray array = new ScriptArray();
        Expect.Equal(0, array.Add(null), "first");
        Expect.Equal(1, array.Add(2), "second");
    }

    public static void TypedCopiesCheckEveryElement()
    {
        ScriptArray numbers = new ScriptArray(new object[] { 1, 2 });
        int[] copy = (int[])numbers.ToBuiltin(typeof(int));
        Expect.Equal(2, copy[1], "typed copy");
        Expect.True(numbers.Coerce(typeof(int[])) is int[], "coerced to an array type");
        Expect.True(numbers.Coerce(typeof(IList)) == numbers, "coerced to another type");
        ScriptArray mixed = new ScriptArray(new object[] { 1, "two" });
        Expect.Throws<InvalidCastException>(() => mixed.ToBuiltin(typeof(int)), "string into int");
    }
}

public static class ScriptLoopTests
{
    private static int Count(object value)
    {
        int count = 0;
        IEnumerator e = ScriptRuntimeServices.GetEnumerator(value);
        while (e.MoveNext())
            ++count;
        return count;
    }

    public static void ALoopOverNullRunsZeroTimes()
    {
        Expect.Equal(0, Count(null), "null");
        Expect.Equal(0, Count(null), "the shared enumerator again");
    }

    public static void ALoopOverAScriptArrayVisitsElementsAppendedDuringIt()
    {
        ScriptArray array = new ScriptArray(new object[] { 1, 2 });
        IEnumerator e = ScriptRuntimeServices.GetEnumerator(array);
        int visited = 0;
        while (e.MoveNext())
        {
            if (visited++ == 0)
                array.Add(3);
        }
        Expect.Equal(3, visited, "visited");
    }

    public static void UpdateCurrentWritesBackIntoValueArraysOnly()
    {
        int[] numbers = { 1, 2, 3 };
        IEnumerator e = ScriptRuntimeServices.GetEnumerator(numbers);
        while (e.MoveNext())
        {
            if ((int)e.Current == 2)
                ScriptRuntimeServices.UpdateCurrent(e, 20);
        }
        Expect.Equal(20, numbers[1], "array element");

        List<int> list = new List<int> { 1, 2, 3 };
        e = ScriptRuntimeServices.GetEnumerator(list);
        while (e.MoveNext())
            ScriptRuntimeServices.UpdateCurrent(e, 0);
        Expect.Equal(2, list[1], "generic collection unchanged");
        Expect.Throws<ArgumentNullException>(() => ScriptRuntimeServices.UpdateCurrent(null, 1), "null enumerator");
    }

    public static void EnumeratorsAreChosenByTheValue()
    {
        Expect.True(ScriptRuntimeServices.GetEnumerator(new int[] { 1 }) is ScriptListEnumerator, "value array");
        Expect.True(ScriptRuntimeServices.GetEnumerator(new ScriptArray()) is ScriptListEnumerator, "script array");
        Expect.False(ScriptRuntimeServices.GetEnumerator(new string[] { "a" }) is ScriptListEnumerator, "reference array");
        Expect.Equal(3, Count("abc"), "string characters");
        IEnumerator own = new List<int> { 1 }.GetEnumerator();
        Expect.True(ScriptRuntimeServices.GetEnumerator(own) == own, "an enumerator is used as it is");
        Expect.Throws<ArgumentException>(() => ScriptRuntimeServices.GetEnumerator(5), "not enumerable");
        Expect.True(ScriptRuntimeServices.IsValueTypeArray(new float[0]), "float array");
        Expect.False(ScriptRuntimeServices.IsValueTypeArray(new object[0]), "object array");
        Expect.False(ScriptRuntimeServices.IsValueTypeArray(null), "null");
    }

    public static void TheListEnumeratorChecksItsPosition()
    {
        ScriptListEnumerator e = new ScriptListEnumerator(new ArrayList { 1 });
        Expect.Equal(-1, e.Index, "before the first");
        Expect.True(e.MoveNext(), "first");
        Expect.Equal(0, e.Index, "first index");
        Expect.False(e.MoveNext(), "past the end");
        e.Reset();
        Expect.Equal(-1, e.Index, "reset");
    }

    public static void StartingTheServicesRegistersTheExtensionType()
    {
        ScriptRuntimeServices.GetEnumerator(null);
        Expect.True(LanguageRuntime.IsExtensionType(typeof(ScriptExtensions)), "registered");
        Expect.Same(2.0f, ScriptBuiltins.IntToFloat(2), "int to float");
        Expect.Same(16777216.0f, ScriptBuiltins.IntToFloat(16777217), "nearest float");
    }
}

// The small script assembly compiled against the module with overflow checks on.
public static class CheckedScriptTests
{
    public static void CheckedScriptsLoopOverTheModulesEnumerators()
    {
        Expect.Equal(6, CheckedLoops.Sum(new ScriptArray(new object[] { 1, 2, 3 })), "script array");
        Expect.Equal(0, CheckedLoops.Sum(null), "null");
        int[] numbers = { 1, 2 };
        CheckedLoops.DoubleAll(numbers);
        Expect.Equal(4, numbers[1], "written back");
    }

    public static void CheckedScriptsRaiseOnOverflow()
    {
        Expect.Throws<OverflowException>(() => CheckedLoops.Sum(new int[] { int.MaxValue, 1 }), "sum");
        Expect.Throws<OverflowException>(() => CheckedLoops.DoubleAll(new int[] { int.MaxValue }), "doubling");
    }
}
