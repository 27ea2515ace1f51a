using VeltoEngine;

public static class MathfTests
{
    private struct Case
    {
        public string name;
        public float a;
        public float b;
        public float expected;

        public Case(string name, float a, float b, float expected)
        {
            this.name = name;
            this.a = a;
            this.b = b;
            this.expected = expected;
        }
    }

    private struct IntCase
    {
        public string name;
        public float value;
        public int expected;

        public IntCase(string name, float value, int expected)
        {
            this.name = name;
            this.value = value;
            this.expected = expected;
        }
    }

    private const float kNaN = float.NaN;

    public static void RoundGoesHalfToEven()
    {
        Case[] cases = new Case[] {
            new Case("2.5", 2.5f, 0f, 2f),
            new Case("-2.5", -2.5f, 0f, -2f),
            new Case("3.5", 3.5f, 0f, 4f),
            new Case("0.5", 0.5f, 0f, 0f),
            new Case("-0.5 keeps its sign", -0.5f, 0f, -0f),
            new Case("1.5", 1.5f, 0f, 2f),
            new Case("2.4", 2.4f, 0f, 2f),
            new Case("-2.6", -2.6f, 0f, -3f),
        };
        foreach (Case c in cases)
            Expect.Same(c.expected, Mathf.Round(c.a), "Round " + c.name);
        // A literal argument must not be folded with a different rounding.
        Expect.Same(2f, Mathf.Round(2.5f), "Round of the literal 2.5");
        Expect.Equal(2, Mathf.RoundToInt(2.5f), "RoundToInt of the literal 2.5");
    }

    public static void ConversionsToInt()
    {
        IntCase[] round = new IntCase[] {
            new IntCase("3.5", 3.5f, 4), new IntCase("2.5", 2.5f, 2), new IntCase("-2.5", -2.5f, -2),
            new IntCase("-3.5", -3.5f, -4), new IntCase("2.6", 2.6f, 3),
        };
        foreach (IntCase c in round)
            Expect.Equal(c.expected, Mathf.RoundToInt(c.value), "RoundToInt " + c.name);
        IntCase[] ceil = new IntCase[] {
            new IntCase("2.1", 2.1f, 3), new IntCase("-2.1", -2.1f, -2), new IntCase("4", 4f, 4),
        };
        foreach (IntCase c in ceil)
            Expect.Equal(c.expected, Mathf.CeilToInt(c.value), "CeilToInt " + c.name);
        IntCase[] floor = new IntCase[] {
            new IntCase("2.9", 2.9f, 2), new IntCase("-2.1", -2.1f, -3), new IntCase("-4", -4f, -4),
        };
        foreach (IntCase c in floor)
            Expect.Equal(c.expected, Mathf.FloorToInt(c.value), "FloorToInt " + c.name);
        Expect.Same(-1f, Mathf.Floor(-0.5f), "Floor -0.5");
    }

    public static void SignAndAbs()
    {
        Case[] sign = new Case[] {
            new Case("0", 0f, 0f, 1f), new Case("-0", -0f, 0f, 1f), new Case("NaN", kNaN, 0f, -1f),
            new Case("-3", -3f, 0f, -1f), new Case("2", 2f, 0f, 1f),
        };
        foreach (Case c in sign)
            Expect.Same(c.expected, Mathf.Sign(c.a), "Sign " + c.name);
        Case[] abs = new Case[] {
            new Case("-2", -2f, 0f, 2f), new Case("2", 2f, 0f, 2f), new Case("-0 stays -0", -0f, 0f, -0f),
            new Case("NaN", kNaN, 0f, kNaN),
        };
        foreach (Case c in abs)
            Expect.Same(c.expected, Mathf.Abs(c.a), "Abs " + c.name);
    }

    public static void MinMaxAndClamp()
    {
        Case[] min = new Case[] {
            new Case("1, 2", 1f, 2f, 1f), new Case("2, 1", 2f, 1f, 1f), new Case("NaN first gives b", kNaN, 1f, 1f),
            new Case("NaN second gives b", 1f, kNaN, kNaN),
        };
        foreach (Case c in min)
            Expect.Same(c.expected, Mathf.Min(c.a, c.b), "Min " + c.name);
        Case[] max = new Case[] {
            new Case("1, 2", 1f, 2f, 2f), new Case("2, 1", 2f, 1f, 2f), new Case("NaN first gives b", kNaN, 1f, 1f),
            new Case("NaN second gives b", 1f, kNaN, kNaN),
        };
        foreach (Case c in max)
            Expect.Same(c.expected, Mathf.Max(c.a, c.b), "Max " + c.name);
        Expect.Equal(-3, Mathf.Min(-3, 4), "Min int");
        Expect.Equal(4, Mathf.Max(-3, 4), "Max int");

        Expect.Same(10f, Mathf.Clamp(5f, 10f, 0f), "Clamp with min above max: the lower bound wins");
        Expect.Same(0f, Mathf.Clamp(-1f, 0f, 1f), "Clamp below");
        Expect.Same(1f, Mathf.Clamp(2f, 0f, 1f), "Clamp above");
        Expect.Same(kNaN, Mathf.Clamp(kNaN, 0f, 1f), "Clamp NaN");
        Expect.Equal(10, Mathf.Clamp(5, 10, 0), "Clamp int with min above max");
        Expect.Equal(7, Mathf.Clamp(9, 0, 7), "Clamp int above");
        Expect.Same(kNaN, Mathf.Clamp01(kNaN), "Clamp01 NaN");
        Expect.Same(1f, Mathf.Clamp01(1.5f), "Clamp01 above");
        Expect.Same(0f, Mathf.Clamp01(-0.5f), "Clamp01 below");
    }

    public static void LerpClampsItsParameter()
    {
        Case[] cases = new Case[] {
            new Case("1.5", 1.5f, 0f, 10f), new Case("-1", -1f, 0f, 0f), new Case("0.5", 0.5f, 0f, 5f),
        };
        foreach (Case c in cases)
            Expect.Same(c.expected, Mathf.Lerp(0f, 10f, c.a), "Lerp 0..10 at " + c.name);
    }

    public static void WrapTriangleWaveAndDeltaAngle()
    {
        Case[] wrap = new Case[] {
            new Case("-1 by 360", -1f, 360f, 359f), new Case("370 by 360", 370f, 360f, 10f),
            new Case("720 by 360", 720f, 360f, 0f), new Case("length 0", 1f, 0f, kNaN),
        };
        foreach (Case c in wrap)
            Expect.Same(c.expected, Mathf.Wrap(c.a, c.b), "Wrap " + c.name);
        Case[] triangle = new Case[] {
            new Case("3 by 2", 3f, 2f, 1f), new Case("0 by 2", 0f, 2f, 0f), new Case("2 by 2", 2f, 2f, 2f),
            new Case("5 by 2", 5f, 2f, 1f), new Case("-1 by 2", -1f, 2f, 1f),
        };
        foreach (Case c in triangle)
            Expect.Same(c.expected, Mathf.TriangleWave(c.a, c.b), "TriangleWave " + c.name);
        Case[] delta = new Case[] {
            new Case("10 to 350", 10f, 350f, -20f), new Case("0 to 180", 0f, 180f, 180f),
            new Case("0 to 540", 0f, 540f, 180f), new Case("350 to 10", 350f, 10f, 20f),
            new Case("0 to -180", 0f, -180f, 180f), new Case("0 to 181", 0f, 181f, -179f),
        };
        foreach (Case c in delta)
            Expect.Same(c.expected, Mathf.DeltaAngle(c.a, c.b), "DeltaAngle " + c.name);
    }

    public static void CoreLibraryWrappers()
    {
        Expect.Same(kNaN, Mathf.Sqrt(-1f), "Sqrt -1");
        Expect.Same(3f, Mathf.Sqrt(9f), "Sqrt 9");
        Expect.Same(1024f, Mathf.Pow(2f, 10f), "Pow");
        Expect.Same(0f, Mathf.Log(1f), "Log 1");
        Expect.Same(kNaN, Mathf.Acos(2f), "Acos outside -1..1");
        Expect.Same((float)System.Math.Sin(1.0), Mathf.Sin(1f), "Sin rounds the double result once");
        Expect.Same((float)System.Math.Cos(1.0), Mathf.Cos(1f), "Cos");
        Expect.Same((float)System.Math.Tan(1.0), Mathf.Tan(1f), "Tan");
        Expect.Same((float)System.Math.Asin(0.5), Mathf.Asin(0.5f), "Asin");
    }

    // From 0 towards 10, smooth time 0.3, steps of 0.02 s.
    public static void DampTowardsApproachesWithoutPassing()
    {
        float velocity = 0f;
        float first = Mathf.DampTowards(0f, 10f, ref velocity, 0.3f, float.PositiveInfinity, 0.02f);
        Expect.Same(0.0795707628f, first, "first step");
        Expect.Same(7.78072834f, velocity, "velocity after the first step");

        float current = first;
        bool passed = false;
        for (int i = 1; i < 200; ++i)
        {
            current = Mathf.DampTowards(current, 10f, ref velocity, 0.3f, float.PositiveInfinity, 0.02f);
            passed |= current > 10f;
        }
        Expect.False(passed, "never passes the target");
        Expect.Near(10f, current, 1e-4f, "after 200 steps");
    }

    public static void DampTowardsOvershootAndLimits()
    {
        float velocity = 5f;
        Expect.Same(10f, Mathf.DampTowards(9.99f, 10f, ref velocity, 0.3f, float.PositiveInfinity, 0.02f),
            "a step that would pass lands on the target");
        Expect.Same(0f, velocity, "and stops");

        velocity = 3f;
        Expect.Same(4f, Mathf.DampTowards(4f, 4f, ref velocity, 0.3f, float.PositiveInfinity, 0f),
            "at the target with no time");
        Expect.Same(float.NaN, velocity, "velocity 0 / 0");

        velocity = 0f;
        Expect.Same(0.0047742459f, Mathf.DampTowards(0f, 10f, ref velocity, 0.3f, 2f, 0.02f), "limited speed");
        Expect.Same(0.466843724f, velocity, "limited speed velocity");

        float zeroVelocity = 0f;
        float minimumVelocity = 0f;
        Expect.Same(Mathf.DampTowards(0f, 10f, ref minimumVelocity, 0.0001f, float.PositiveInfinity, 0.02f),
            Mathf.DampTowards(0f, 10f, ref zeroVelocity, 0f, float.PositiveInfinity, 0.02f),
            "a smooth time of 0 acts as 0.0001");
        Expect.Same(minimumVelocity, zeroVelocity, "velocity with a smooth time of 0");
    }

    public static void DampAngleTowardsTakesTheShortWay()
    {
        float angleVelocity = 0f;
        float angle = Mathf.DampAngleTowards(350f, 10f, ref angleVelocity, 0.3f, float.PositiveInfinity, 0.05f);
        Expect.Same(350.889191f, angle, "from 350 towards 10 rises past 350");
        Expect.Same(31.8513584f, angleVelocity, "velocity");

        float velocity = 0f;
        float plain = Mathf.DampTowards(350f, 370f, ref velocity, 0.3f, float.PositiveInfinity, 0.05f);
        Expect.Same(plain, angle, "the same as smoothing towards 370");
    }
}
