using VeltoEngine;

public static class ColorTests
{
    private struct QuantiseCase
    {
        public string name;
        public float channel;
        public byte expected;

        public QuantiseCase(string name, float channel, byte expected)
        {
            this.name = name;
            this.channel = channel;
            this.expected = expected;
        }
    }

    public static void Color32ConversionTruncates()
    {
        QuantiseCase[] cases = new QuantiseCase[] {
            new QuantiseCase("1.0", 1f, 255), new QuantiseCase("above 1", 1.2f, 255),
            new QuantiseCase("0.999", 0.999f, 254), new QuantiseCase("0.5", 0.5f, 127),
            new QuantiseCase("below 0", -0.1f, 0),
            new QuantiseCase("1 / 255", 1f / 255f, 1),
        };
        foreach (QuantiseCase c in cases)
        {
            Color32 converted = new Color(c.channel, c.channel, c.channel, c.channel);
            Expect.Equal(c.expected, converted.r, "r of " + c.name);
            Expect.Equal(c.expected, converted.a, "a of " + c.name);
        }
        Color32 mixed = new Color(1.2f, 0.5f, -0.1f, 1f);
        Expect.Equal(new Color32(255, 127, 0, 255).ToString(), mixed.ToString(), "(1.2, 0.5, -0.1, 1)");
        Expect.Equal(255, mixed.r, "mixed r");
        Expect.Equal(127, mixed.g, "mixed g");
        Expect.Equal(0, mixed.b, "mixed b");
        Expect.Equal(255, mixed.a, "mixed a");
    }

    public static void LerpClampsAndBlendsAlpha()
    {
        Expect.Same(Color.white, Color.Lerp(Color.black, Color.white, 2f), "t = 2");
        Expect.Same(Color.black, Color.Lerp(Color.black, Color.white, -1f), "t = -1");
        Expect.Same(new Color(0.5f, 0.5f, 0.5f, 0.5f), Color.Lerp(new Color(0f, 0f, 0f, 0f), Color.white, 0.5f),
            "alpha too");
    }

    public static void NamedColours()
    {
        Expect.Same(new Color(1f, 0f, 0f, 1f), Color.red, "red");
        Expect.Same(new Color(1f, 1f, 1f, 1f), Color.white, "white");
        Expect.Same(new Color(0f, 0f, 0f, 1f), Color.black, "black");
        Expect.Same(new Color(1f, 0.921568632f, 0.0156862754f, 1f), Color.yellow, "yellow");
        Expect.Same(new Color(0.5f, 0.5f, 0.5f, 1f), Color.gray, "gray");
        Expect.Same(Color.gray, Color.grey, "grey is gray");
        Expect.Same(new Color(0.25f, 0.5f, 0.75f, 1f), new Color(0.25f, 0.5f, 0.75f), "three channels are opaque");
    }

    public static void ConversionHashAndEquals()
    {
        Color c = new Color(0.25f, 0.5f, 0.75f, 1f);
        Vector4 v = c;
        Expect.Same(new Vector4(0.25f, 0.5f, 0.75f, 1f), v, "to Vector4");
        Expect.Equal(v.GetHashCode(), c.GetHashCode(), "the hash of the Vector4");
        Expect.True(c.Equals(new Color(0.25f, 0.5f, 0.75f, 1f)), "Equals");
        Expect.False(c.Equals(v), "a Vector4 is no colour");
        Color nan = new Color(float.NaN, 0f, 0f, 1f);
        Expect.True(nan.Equals(nan), "NaN equals NaN");
    }
}
