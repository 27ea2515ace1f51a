using VeltoEngine;

public static class RectTests
{
    private struct ContainsCase
    {
        public string name;
        public Rect rect;
        public Vector2 point;
        public bool inside;

        public ContainsCase(string name, Rect rect, Vector2 point, bool inside)
        {
            this.name = name;
            this.rect = rect;
            this.point = point;
            this.inside = inside;
        }
    }

    public static void ContainsIsHalfOpen()
    {
        Rect square = new Rect(0f, 0f, 10f, 10f);
        ContainsCase[] cases = new ContainsCase[] {
            new ContainsCase("the top left corner", square, new Vector2(0f, 0f), true),
            new ContainsCase("just inside the right edge", square, new Vector2(9.999f, 5f), true),
            new ContainsCase("the right edge", square, new Vector2(10f, 5f), false),
            new ContainsCase("the bottom edge", square, new Vector2(5f, 10f), false),
            new ContainsCase("left of it", square, new Vector2(-0.001f, 5f), false),
            new ContainsCase("NaN", square, new Vector2(float.NaN, 5f), false),
            new ContainsCase("negative width", new Rect(10f, 0f, -5f, 10f), new Vector2(7f, 5f), false),
            new ContainsCase("offset", new Rect(2f, 3f, 1f, 1f), new Vector2(2.5f, 3.5f), true),
        };
        foreach (ContainsCase c in cases)
            Expect.Equal(c.inside, c.rect.Contains(c.point), c.name);
    }

    public static void EdgesMoveAsDocumented()
    {
        Rect r = new Rect(0f, 0f, 10f, 10f);
        r.xMin = 4f;
        Expect.Same(new Rect(4f, 0f, 6f, 10f), r, "xMin keeps the right edge");
        r = new Rect(0f, 0f, 10f, 10f);
        r.xMax = 4f;
        Expect.Same(new Rect(0f, 0f, 4f, 10f), r, "xMax changes the width");
        r = new Rect(0f, 0f, 10f, 10f);
        r.yMin = 3f;
        Expect.Same(new Rect(0f, 3f, 10f, 7f), r, "yMin keeps the bottom edge");
        r = new Rect(1f, 2f, 10f, 10f);
        r.yMax = 5f;
        Expect.Same(new Rect(1f, 2f, 10f, 3f), r, "yMax changes the height");
        Expect.Same(11f, r.xMax, "xMax");
        Expect.Same(5f, r.yMax, "yMax");
        r.Set(5f, 6f, 7f, 8f);
        Expect.Same(new Rect(5f, 6f, 7f, 8f), r, "Set");
        r.x = 1f;
        r.width = 2f;
        Expect.Same(new Rect(1f, 6f, 2f, 8f), r, "x and width");
    }

    public static void EqualityIsExact()
    {
        Rect a = new Rect(0f, 0f, 1f, 1f);
        Rect b = new Rect(0f, 0f, 1f, 1.0000001f);
        Expect.False(a == b, "== with one ulp of difference");
        Expect.True(a != b, "!= with one ulp of difference");
        Expect.True(a == new Rect(0f, 0f, 1f, 1f), "== a copy");
        Rect nan = new Rect(float.NaN, 0f, 1f, 1f);
        Rect same = nan;
        Expect.False(nan == same, "NaN ==");
        Expect.True(nan != same, "NaN !=");
        Expect.True(nan.Equals(nan), "NaN Equals");
        Expect.False(a.Equals(new Vector4(0f, 0f, 1f, 1f)), "a Vector4 is no rectangle");
    }

    public static void HashOrdersTheFields()
    {
        int one = 0x3F800000;
        Expect.Equal(one << 2, new Rect(0f, 0f, 1f, 0f).GetHashCode(), "width shifts left");
        Expect.Equal(one >> 2, new Rect(0f, 1f, 0f, 0f).GetHashCode(), "y shifts right by 2");
        Expect.Equal(one >> 1, new Rect(0f, 0f, 0f, 1f).GetHashCode(), "height shifts right by 1");
        Expect.Equal(int.MinValue, new Rect(-0f, 0f, 0f, 0f).GetHashCode(), "-0");
    }

    public static void EdgeOffsets()
    {
        EdgeOffsets offsets = new EdgeOffsets();
        Expect.Equal(0, offsets.left + offsets.right + offsets.top + offsets.bottom, "new offsets are zero");
        offsets.left = 1;
        offsets.right = 2;
        offsets.top = 3;
        offsets.bottom = 4;
        Expect.Equal(3, offsets.horizontal, "horizontal");
        Expect.Equal(7, offsets.vertical, "vertical");
        Rect rect = new Rect(10f, 20f, 100f, 50f);
        Expect.Same(new Rect(9f, 17f, 103f, 57f), offsets.Add(rect), "Add");
        Expect.Same(new Rect(11f, 23f, 97f, 43f), offsets.Remove(rect), "Remove");
        Expect.True(offsets.ToString() != new EdgeOffsets().ToString(), "text form shows the values");
    }
}
