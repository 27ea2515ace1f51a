using System;
using VeltoEngine;

public static class VectorTests
{
    private struct NormalizeCase
    {
        public string name;
        public Vector3 value;
        public Vector3 expected;

        public NormalizeCase(string name, Vector3 value, Vector3 expected)
        {
            this.name = name;
            this.value = value;
            this.expected = expected;
        }
    }

    // The difference whose squared length rounds to exactly the threshold, and
    // the float just below it.
    private const float kDifferenceAtThreshold = 9.99999975E-06f;
    private const float kDifferenceBelowThreshold = 9.999998838E-06f;

    public static void NormalizeThreshold()
    {
        NormalizeCase[] cases = new NormalizeCase[] {
            new NormalizeCase("1e-6 is too short", new Vector3(1e-6f, 0f, 0f), Vector3.zero),
            new NormalizeCase("2e-5 is long enough", new Vector3(2e-5f, 0f, 0f), new Vector3(1f, 0f, 0f)),
            new NormalizeCase("NaN", new Vector3(float.NaN, 0f, 0f), Vector3.zero),
            new NormalizeCase("3-4-0", new Vector3(3f, 4f, 0f), new Vector3(0.6f, 0.8f, 0f)),
        };
        foreach (NormalizeCase c in cases)
        {
            Expect.Same(c.expected, Vector3.Normalize(c.value), "Normalize " + c.name);
            Vector3 copy = c.value;
            Expect.Same(c.expected, copy.normalized, "normalized " + c.name);
            Expect.Same(c.value, copy, "normalized leaves the vector " + c.name);
            copy.Normalize();
            Expect.Same(c.expected, copy, "Normalize in place " + c.name);
        }
    }

    public static void ApproximateEqualityThreshold()
    {
        Vector3 origin = Vector3.zero;
        Expect.False(new Vector3(kDifferenceAtThreshold, 0f, 0f) == origin, "Vector3 == at the threshold");
        Expect.True(new Vector3(kDifferenceAtThreshold, 0f, 0f) != origin, "Vector3 != at the threshold");
        Expect.True(new Vector3(0f, kDifferenceBelowThreshold, 0f) == origin, "Vector3 == below the threshold");
        Expect.False(new Vector3(0f, kDifferenceBelowThreshold, 0f) != origin, "Vector3 != below the threshold");
        Expect.False(new Vector2(kDifferenceAtThreshold, 0f) == Vector2.zero, "Vector2 == at the threshold");
        Expect.True(new Vector2(0f, kDifferenceBelowThreshold) == Vector2.zero, "Vector2 == below the threshold");
        Expect.False(new Vector4(0f, 0f, 0f, kDifferenceAtThreshold) == Vector4.zero, "Vector4 == at the threshold");
        Expect.True(new Vector4(0f, 0f, kDifferenceBelowThreshold, 0f) == Vector4.zero,
            "Vector4 == below the threshold");

        Vector3 a = new Vector3(1f, 2f, 3f);
        Vector3 b = new Vector3(1f, 2f, 3.000001f);
        Expect.True(a == b, "1e-6 apart compare equal with ==");
        Expect.False(a.Equals(b), "but not with Equals");
    }

    public static void NaNComparesUnequalButEqualsItself()
    {
        Vector3 nan = new Vector3(float.NaN, 0f, 0f);
        Vector3 same = nan;
        Expect.False(nan == same, "Vector3 ==");
        Expect.False(nan != same, "Vector3 !=");
        Expect.True(nan.Equals(nan), "Vector3 Equals itself");
        Vector2 nan2 = new Vector2(0f, float.NaN);
        Vector2 same2 = nan2;
        Expect.False(nan2 == same2, "Vector2 ==");
        Expect.False(nan2 != same2, "Vector2 !=");
        Expect.True(nan2.Equals(nan2), "Vector2 Equals itself");
        Vector4 nan4 = new Vector4(0f, 0f, 0f, float.NaN);
        Vector4 same4 = nan4;
        Expect.False(nan4 == same4, "Vector4 ==");
        Expect.False(nan4 != same4, "Vector4 !=");
        Expect.True(nan4.Equals(nan4), "Vector4 Equals itself");
    }

    public static void EqualsNeedsTheSameType()
    {
        Vector3 v = new Vector3(1f, 2f, 0f);
        Expect.False(v.Equals(null), "null");
        Expect.False(v.Equals(new Vector2(1f, 2f)), "a Vector2");
        Expect.True(new Vector2(1f, 2f).Equals(new Vector2(1f, 2f)), "Vector2");
        Expect.True(new Vector3(0f, 0f, 0f).Equals(new Vector3(-0f, 0f, 0f)), "0 equals -0");
    }

    public static void HashesUseTheRawBits()
    {
        Expect.Equal(0, Vector3.zero.GetHashCode(), "Vector3 zero");
        Expect.Equal(int.MinValue, new Vector3(-0f, 0f, 0f).GetHashCode(), "Vector3 -0 in x");
        Expect.Equal(int.MinValue >> 2, new Vector3(0f, 0f, -0f).GetHashCode(), "Vector3 -0 in z shifts arithmetically");
        Expect.Equal(0, Vector2.zero.GetHashCode(), "Vector2 zero");
        Expect.Equal(int.MinValue, new Vector2(-0f, 0f).GetHashCode(), "Vector2 -0 in x");
        Expect.Equal(int.MinValue >> 1, new Vector4(0f, 0f, 0f, -0f).GetHashCode(), "Vector4 -0 in w");
        // 1.0 is 0x3F800000.
        Expect.Equal(0x3F800000 ^ (0x3F800000 << 2) ^ (0x3F800000 >> 2), Vector3.one.GetHashCode(), "Vector3 one");
    }

    public static void IndexerChecksItsIndex()
    {
        Vector3 v = new Vector3(1f, 2f, 3f);
        Expect.Same(2f, v[1], "read 1");
        v[2] = 7f;
        Expect.Same(new Vector3(1f, 2f, 7f), v, "write 2");
        Expect.Throws<IndexOutOfRangeException>(() => { float unused = v[3]; }, "read 3");
        Expect.Throws<IndexOutOfRangeException>(() => { float unused = v[-1]; }, "read -1");
        Expect.Throws<IndexOutOfRangeException>(() => { v[3] = 1f; }, "write 3");
        Expect.Throws<IndexOutOfRangeException>(() => { v[-1] = 1f; }, "write -1");
        Expect.Same(new Vector3(1f, 2f, 7f), v, "a refused write changes nothing");
    }

    public static void ProductsProjectionAndDistance()
    {
        Expect.Same(new Vector3(0f, 0f, 1f), Vector3.Cross(Vector3.right, Vector3.up), "right x up");
        Expect.Same(new Vector3(4f, 10f, 18f), Vector3.Scale(new Vector3(1f, 2f, 3f), new Vector3(4f, 5f, 6f)),
            "Scale");
        Expect.Same(Vector3.zero, Vector3.Project(new Vector3(1f, 2f, 3f), Vector3.zero), "onto zero");
        Expect.Same(new Vector3(0f, 2f, 0f), Vector3.Project(new Vector3(1f, 2f, 3f), new Vector3(0f, 5f, 0f)),
            "onto the y axis");
        Expect.Same(5f, Vector3.Distance(new Vector3(1f, 1f, 1f), new Vector3(4f, 5f, 1f)), "Distance");
        Expect.Same(5f, new Vector3(3f, 4f, 0f).magnitude, "magnitude");
        Expect.Same(25f, Vector3.SqrMagnitude(new Vector3(3f, 4f, 0f)), "SqrMagnitude");
        Expect.Same(5f, new Vector2(3f, 4f).magnitude, "Vector2 magnitude");
        Expect.Same(11f, Vector2.Dot(new Vector2(1f, 2f), new Vector2(3f, 4f)), "Vector2 Dot");
        Expect.Same(30f, Vector4.SqrMagnitude(new Vector4(1f, 2f, 3f, 4f)), "Vector4 SqrMagnitude");
    }

    public static void OperatorsAndConstants()
    {
        Vector3 a = new Vector3(1f, 2f, 3f);
        Expect.Same(new Vector3(2f, 4f, 6f), a + a, "+");
        Expect.Same(Vector3.zero, a - a, "-");
        Expect.Same(new Vector3(-1f, -2f, -3f), -a, "negation");
        Expect.Same(new Vector3(2f, 4f, 6f), a * 2f, "* float");
        Expect.Same(new Vector3(2f, 4f, 6f), 2f * a, "float *");
        Expect.Same(new Vector3(0.5f, 1f, 1.5f), a / 2f, "/");
        // Each component is divided: 1 / 3 is not formed first.
        Expect.Same(new Vector3(5f / 3f, 2f / 3f, 1f), new Vector3(5f, 2f, 3f) / 3f, "/ 3");
        Expect.Same(new Vector3(0f, 0f, 1f), Vector3.forward, "forward");
        Expect.Same(new Vector3(0f, 1f, 0f), Vector3.up, "up");
        Expect.Same(new Vector3(1f, 0f, 0f), Vector3.right, "right");
        Expect.Same(new Vector3(1f, 1f, 1f), Vector3.one, "one");
        Expect.Same(new Vector3(4f, 5f, 0f), new Vector3(4f, 5f), "two-argument constructor");
        Expect.Same(new Vector4(4f, 5f, 0f, 0f), new Vector4(4f, 5f), "Vector4 two-argument constructor");
        Expect.Same(new Vector2(1f, 1f), new Vector2(3f, 4f) - new Vector2(2f, 3f), "Vector2 -");
        Expect.Same(new Vector2(-3f, 2f), -new Vector2(3f, -2f), "Vector2 negation");
        Expect.Same(new Vector2(1.5f, 2f), new Vector2(3f, 4f) / 2f, "Vector2 /");
        Expect.Same(new Vector4(2f, 4f, 6f, 8f), new Vector4(1f, 2f, 3f, 4f) * 2f, "Vector4 *");
    }

    public static void Conversions()
    {
        Vector3 fromTwo = new Vector2(1f, 2f);
        Expect.Same(new Vector3(1f, 2f, 0f), fromTwo, "Vector2 to Vector3 sets z to 0");
        Vector2 fromThree = new Vector3(1f, 2f, 3f);
        Expect.Same(new Vector2(1f, 2f), fromThree, "Vector3 to Vector2 drops z");
        Vector4 fromThreeToFour = new Vector3(1f, 2f, 3f);
        Expect.Same(new Vector4(1f, 2f, 3f, 0f), fromThreeToFour, "Vector3 to Vector4 sets w to 0");
    }

    public static void SlerpClampsAndKeepsLength()
    {
        Vector3 from = new Vector3(2f, 0f, 0f);
        Vector3 to = new Vector3(0f, 4f, 0f);
        Expect.Near(to, Vector3.Slerp(from, to, 1.5f), 1e-6f, "t above 1 gives the target");
        Expect.Near(from, Vector3.Slerp(from, to, -1f), 1e-6f, "t below 0 gives the start");
        Vector3 half = Vector3.Slerp(from, to, 0.5f);
        Expect.Near(3f, half.magnitude, 1e-5f, "the length is interpolated too");
        Expect.Near(half.x, half.y, 1e-5f, "half way round");
        Expect.Same(new Vector3(0f, 1f, 0f), Vector3.Slerp(Vector3.zero, new Vector3(0f, 2f, 0f), 0.5f),
            "a zero vector blends linearly");
    }

    public static void TextForms()
    {
        Expect.Equal(new Quaternion(1f, 2f, 3f, 4f).ToString(), new Vector4(1f, 2f, 3f, 4f).ToString(),
            "Vector4 and Quaternion share one text");
        Expect.True(new Vector3(1f, 2f, 3f).ToString() != new Vector2(1f, 2f).ToString(), "three components");
    }
}
