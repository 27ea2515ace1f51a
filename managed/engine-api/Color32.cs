namespace VeltoEngine
{
    // A colour of four byte channels. Laid out as the engine's ColorRGBA32.
    public struct Color32
    {
        public byte r;
        public byte g;
        public byte b;
        public byte a;

        public Color32(byte r, byte g, byte b, byte a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        public override string ToString()
        {
            return string.Format("RGBA({0}, {1}, {2}, {3})", new object[] { r, g, b, a });
        }

        // Each channel clamped to 0..1 and scaled by 255, truncated toward zero:
        // 1.0 gives 255, 0.5 gives 127.
        public static implicit operator Color32(Color c)
        {
            return new Color32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
        }

        private static byte ToByte(float channel)
        {
            return (byte)(Mathf.Clamp01(channel) * 255f);
        }
    }
}
