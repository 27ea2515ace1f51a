// A value type whose layout differs from a Vector3f: y is a double, z is missing.
public struct MismatchedVector
{
    public float x;
    public double y;
}
