using VeltoEngine;

// The runtime evaluates float expressions in double precision and rounds to
// float where a value is stored, passed or returned (the player's JIT options
// leave out single-precision arithmetic). 2^24 + 1 is the first integer a
// float cannot hold, so it shows where rounding happens.
public static class FloatArithmeticTests
{
    private struct Holder
    {
        public float value;
    }

    private static float s_Field;

    private static float Identity(float f)
    {
        return f;
    }

    private static float AddOne(float f)
    {
        return f + 1f;
    }

    public static void ExpressionsKeepDoublePrecision()
    {
        float big = Identity(16777216f);
        Expect.Same(1f, (big + 1f) - big, "(2^24 + 1) - 2^24 in one expression");
    }

    public static void StoresRoundToFloat()
    {
        float big = Identity(16777216f);
        float local = big + 1f;
        Expect.Same(0f, local - big, "through a local");
        s_Field = big + 1f;
        Expect.Same(0f, s_Field - big, "through a static field");
        Holder holder;
        holder.value = big + 1f;
        Expect.Same(0f, holder.value - big, "through a struct field");
        float[] array = new float[] { big + 1f };
        Expect.Same(0f, array[0] - big, "through an array element");
    }

    public static void PassingAndReturningRoundToFloat()
    {
        float big = Identity(16777216f);
        Expect.Same(0f, Identity(big + 1f) - big, "passed as an argument");
        Expect.Same(0f, AddOne(big) - big, "returned");
    }

    // 1 + 2^-24 + 2^-24 is 1 + 2^-23 when summed once, 1 when each step rounds.
    public static void SumOfProductsRoundsOnceAtTheEnd()
    {
        float tiny = Identity(5.96046448E-08f);
        Expect.Same(1.00000012f, Vector3.Dot(new Vector3(1f, tiny, tiny), Vector3.one), "Vector3.Dot");
        Expect.Same(1.00000012f, Vector4.Dot(new Vector4(1f, tiny, tiny, 0f), new Vector4(1f, 1f, 1f, 1f)),
            "Vector4.Dot");
    }
}
