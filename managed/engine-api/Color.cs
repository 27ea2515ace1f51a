namespace VeltoEngine
{
    // A colour of four float channels, nominally 0..1. Laid out as the engine's
    // ColorRGBAf.
    public struct Color
    {
        public float r;
        public float g;
        public float b;
        public float a;

        public Color(float r, float g, float b, float a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        // Opaque.
        public Color(float r, float g, float b)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            a = 1f;
        }

        public static Color red
        {
            get { return new Color(1f, 0f, 0f, 1f); }
        }

        public static Color white
        {
            get { return new Color(1f, 1f, 1f, 1f); }
        }

        public static Color black
        {
            get { return new Color(0f, 0f, 0f, 1f); }
        }

        // 235/255 green, 4/255 blue.
        public static Color yellow
        {
            get { return new Color(1f, 0.921568632f, 0.0156862754f, 1f); }
        }

        public static Color gray
        {
            get { return new Color(0.5f, 0.5f, 0.5f, 1f); }
        }

        // The same colour as gray.
        public static Color grey
        {
            get { return new Color(0.5f, 0.5f, 0.5f, 1f); }
        }

        // t is clamped to 0..1, so the result lies between the two colours; alpha
        // is interpolated too.
        public static Color Lerp(Color a, Color b, float t)
        {
            t = Mathf.Clamp01(t);
            return new Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                a.a + (b.a - a.a) * t);
        }

        public override string ToString()
        {
            return string.Format("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", new object[] { r, g, b, a });
        }

        public override int GetHashCode()
        {
            return Vector4.HashFloats(r, g, b, a);
        }

        // Exact: NaN equals NaN, 0 equals -0.
        public override bool Equals(object other)
        {
            if (!(other is Color))
                return false;
            Color c = (Color)other;
            return r.Equals(c.r) && g.Equals(c.g) && b.Equals(c.b) && a.Equals(c.a);
        }

        public static implicit operator Vector4(Color c)
        {
            return new Vector4(c.r, c.g, c.b, c.a);
        }
    }
}
