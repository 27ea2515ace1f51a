// The local rotation axis LocalAngleClamp holds within its range.
public enum ClampAxis
{
    X = 0,
    Y = 1,
    Z = 2,
}
