using System;

namespace VeltoEngine
{
    // A float rectangle: left, top, width and height. Laid out as the engine's
    // Rectf.
    public struct Rect
    {
        private float m_XMin;
        private float m_YMin;
        private float m_Width;
        private float m_Height;

        public Rect(float left, float top, float width, float height)
        {
            m_XMin = left;
            m_YMin = top;
            m_Width = width;
            m_Height = height;
        }

        public float x
        {
            get { return m_XMin; }
            set { m_XMin = value; }
        }

        public float y
        {
            get { return m_YMin; }
            set { m_YMin = value; }
        }

        public float width
        {
            get { return m_Width; }
            set { m_Width = value; }
        }

        public float height
        {
            get { return m_Height; }
            set { m_Height = value; }
        }

        // Moving the left edge keeps the right edge where it was.
        public float xMin
        {
            get { return m_XMin; }
            set
            {
                float right = m_Width + m_XMin;
                m_XMin = value;
                m_Width = right - value;
            }
        }

        // Moving the top edge keeps the bottom edge where it was.
        public float yMin
        {
            get { return m_YMin; }
            set
            {
                float bottom = m_Height + m_YMin;
                m_YMin = value;
                m_Height = bottom - value;
            }
        }

        // Moving the right edge changes only the width.
        public float xMax
        {
            get { return m_Width + m_XMin; }
            set { m_Width = value - m_XMin; }
        }

        // Moving the bottom edge changes only the height.
        public float yMax
        {
            get { return m_Height + m_YMin; }
            set { m_Height = value - m_YMin; }
        }

        public void Set(float left, float top, float width, float height)
        {
            m_XMin = left;
            m_YMin = top;
            m_Width = width;
            m_Height = height;
        }

        // Half-open: the left and top edges are inside, the right and bottom edges
        // are not. NaN and negative sizes contain nothing.
        public bool Contains(Vector2 point)
        {
            float right = m_Width + m_XMin;
            float bottom = m_Height + m_YMin;
            return point.x >= m_XMin && point.x < right && point.y >= m_YMin && point.y < bottom;
        }

        public override string ToString()
        {
            return string.Format("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})",
                new object[] { m_XMin, m_YMin, m_Width, m_Height });
        }

        public override int GetHashCode()
        {
            return BitConverter.SingleToInt32Bits(m_XMin) ^ (BitConverter.SingleToInt32Bits(m_Width) << 2) ^
                (BitConverter.SingleToInt32Bits(m_YMin) >> 2) ^ (BitConverter.SingleToInt32Bits(m_Height) >> 1);
        }

        // Exact: NaN equals NaN, 0 equals -0.
        public override bool Equals(object other)
        {
            if (!(other is Rect))
                return false;
            Rect r = (Rect)other;
            return m_XMin.Equals(r.m_XMin) && m_YMin.Equals(r.m_YMin) && m_Width.Equals(r.m_Width) &&
                m_Height.Equals(r.m_Height);
        }

        // Exact comparison of the four floats (no threshold); a NaN makes it false.
        public static bool operator ==(Rect lhs, Rect rhs)
        {
            return lhs.m_XMin == rhs.m_XMin && lhs.m_YMin == rhs.m_YMin && lhs.m_Width == rhs.m_Width &&
                lhs.m_Height == rhs.m_Height;
        }

        // A NaN makes it true.
        public static bool operator !=(Rect lhs, Rect rhs)
        {
            return lhs.m_XMin != rhs.m_XMin || lhs.m_YMin != rhs.m_YMin || lhs.m_Width != rhs.m_Width ||
                lhs.m_Height != rhs.m_Height;
        }
    }
}
