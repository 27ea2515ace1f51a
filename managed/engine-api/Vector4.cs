using System;

namespace VeltoEngine
{
    // Four-component float vector (shader parameters, matrix columns). Laid out
    // as the engine's Vector4f.
    public struct Vector4
    {
        // The text form of four floats, shared with Quaternion.
        internal const string kFourFloatFormat = "({0:F1}, {1:F1}, {2:F1}, {3:F1})";

        public float x;
        public float y;
        public float z;
        public float w;

        public Vector4(float x, float y, float z, float w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        public Vector4(float x, float y)
        {
            this.x = x;
            this.y = y;
            z = 0f;
            w = 0f;
        }

        public static Vector4 zero
        {
            get { return new Vector4(0f, 0f, 0f, 0f); }
        }

        public static float Dot(Vector4 a, Vector4 b)
        {
            return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
        }

        public static float SqrMagnitude(Vector4 a)
        {
            return Dot(a, a);
        }

        public override string ToString()
        {
            return string.Format(kFourFloatFormat, new object[] { x, y, z, w });
        }

        // Built from the raw bits of the components, so 0 and -0 differ.
        public override int GetHashCode()
        {
            return HashFloats(x, y, z, w);
        }

        // Exact: NaN equals NaN, 0 equals -0.
        public override bool Equals(object other)
        {
            if (!(other is Vector4))
                return false;
            return EqualsExactly((Vector4)other);
        }

        public static Vector4 operator -(Vector4 a, Vector4 b)
        {
            return new Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
        }

        public static Vector4 operator *(Vector4 a, float d)
        {
            return new Vector4(a.x * d, a.y * d, a.z * d, a.w * d);
        }

        // Approximate; a NaN anywhere makes both operators false.
        public static bool operator ==(Vector4 lhs, Vector4 rhs)
        {
            return SqrMagnitude(lhs - rhs) < Vector3.kEqualityThreshold;
        }

        public static bool operator !=(Vector4 lhs, Vector4 rhs)
        {
            return SqrMagnitude(lhs - rhs) >= Vector3.kEqualityThreshold;
        }

        public static implicit operator Vector4(Vector3 v)
        {
            return new Vector4(v.x, v.y, v.z, 0f);
        }

        // The hash of four floats (vectors, quaternions, colours, matrix columns).
        internal static int HashFloats(float x, float y, float z, float w)
        {
            return BitConverter.SingleToInt32Bits(x) ^ (BitConverter.SingleToInt32Bits(y) << 2) ^
                (BitConverter.SingleToInt32Bits(z) >> 2) ^ (BitConverter.SingleToInt32Bits(w) >> 1);
        }

        // Component by component in order, stopping at the first difference.
        internal bool EqualsExactly(Vector4 other)
        {
            return x.Equals(other.x) && y.Equals(other.y) && z.Equals(other.z) && w.Equals(other.w);
        }
    }
}
