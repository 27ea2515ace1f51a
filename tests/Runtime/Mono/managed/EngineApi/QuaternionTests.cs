using VeltoEngine;

public static class QuaternionTests
{
    private const float kAngleTolerance = 1e-3f;
    private const float kTolerance = 1e-6f;

    public static void EulerAnglesAreDegreesWrappedInto0To360()
    {
        Expect.Near(Vector3.zero, Quaternion.identity.eulerAngles, 0f, "identity");
        Quaternion turn = Quaternion.AngleAxis(-90f, Vector3.up);
        Expect.Near(new Vector3(0f, 270f, 0f), turn.eulerAngles, kAngleTolerance, "-90 degrees about y");

        Quaternion q = Quaternion.identity;
        q.eulerAngles = new Vector3(0f, 90f, 0f);
        Expect.Near(new Vector3(0f, 90f, 0f), q.eulerAngles, kAngleTolerance, "set and read back");
        Expect.Near(Quaternion.AngleAxis(90f, Vector3.up), q, kTolerance, "setting gives the rotation");
        Expect.Near(q, Quaternion.FromEulerAngles(0f, 90f, 0f), kTolerance, "FromEulerAngles");
        Expect.Near(Quaternion.FromEulerAngles(new Vector3(30f, 20f, 10f)), Quaternion.FromEulerAngles(30f, 20f, 10f),
            0f, "FromEulerAngles forms agree");

        // The reading normalises a copy and leaves the rotation as it was.
        Quaternion scaled = new Quaternion(0f, 0f, 0f, 2f);
        Expect.Near(Vector3.zero, scaled.eulerAngles, 0f, "a scaled identity");
        Expect.Same(new Quaternion(0f, 0f, 0f, 2f), scaled, "is not modified");
    }

    public static void InverseIsTheConjugate()
    {
        Expect.Same(new Quaternion(-0f, -0f, -0f, 2f), Quaternion.Inverse(new Quaternion(0f, 0f, 0f, 2f)),
            "no normalisation");
        Expect.Same(new Quaternion(-1f, 2f, -3f, 4f), Quaternion.Inverse(new Quaternion(1f, -2f, 3f, 4f)),
            "signs of x, y and z flip");
    }

    public static void AngleAxis()
    {
        Expect.Same(Quaternion.identity, Quaternion.AngleAxis(45f, Vector3.zero), "a zero axis");
        Expect.Near(new Quaternion(0f, 0f, 1f, 0f), Quaternion.AngleAxis(180f, new Vector3(0f, 0f, 2f)), kTolerance,
            "180 degrees about a long axis");
        Expect.Near(new Vector3(0f, 1f, 0f), Quaternion.AngleAxis(90f, new Vector3(0f, 0f, 1f)) * Vector3.right,
            kTolerance, "turning x by 90 degrees about z");
    }

    public static void SlerpClampsItsParameter()
    {
        Quaternion from = Quaternion.identity;
        Quaternion to = Quaternion.AngleAxis(90f, Vector3.up);
        Expect.Near(to, Quaternion.Slerp(from, to, 1.5f), kTolerance, "t above 1");
        Expect.Near(from, Quaternion.Slerp(from, to, -1f), kTolerance, "t below 0");
        Expect.Near(Quaternion.AngleAxis(45f, Vector3.up), Quaternion.Slerp(from, to, 0.5f), kTolerance, "half way");
    }

    public static void LookAndFromToRotations()
    {
        Expect.Near(Quaternion.FromToRotation(Vector3.forward, Vector3.up), Quaternion.LookRotation(Vector3.up),
            kTolerance, "looking along up");
        Expect.Near(new Vector3(0f, 1f, 0f), Quaternion.LookRotation(Vector3.up) * Vector3.forward, kTolerance,
            "looking along up turns forward onto up");
        Expect.Near(Quaternion.AngleAxis(90f, Vector3.up), Quaternion.LookRotation(Vector3.right), kTolerance,
            "looking right");
        Expect.Same(Quaternion.identity, Quaternion.FromToRotation(Vector3.zero, Vector3.up), "from zero");
        Expect.Near(Quaternion.AngleAxis(90f, Vector3.forward), Quaternion.FromToRotation(Vector3.right, Vector3.up),
            kTolerance, "x onto y");
    }

    public static void AngleBetweenRotations()
    {
        Quaternion[] rotations = new Quaternion[] {
            Quaternion.identity, Quaternion.AngleAxis(37f, new Vector3(1f, 2f, 3f)),
            Quaternion.AngleAxis(123f, new Vector3(-3f, 0.5f, 2f)), Quaternion.FromEulerAngles(10f, 20f, 30f),
        };
        foreach (Quaternion q in rotations)
        {
            Expect.Same(0f, Quaternion.Angle(q, q), "with itself " + q);
            Quaternion negated = new Quaternion(-q.x, -q.y, -q.z, -q.w);
            Expect.Same(0f, Quaternion.Angle(q, negated), "with its negation " + q);
        }
        Expect.Near(90f, Quaternion.Angle(Quaternion.identity, Quaternion.AngleAxis(90f, Vector3.up)), kAngleTolerance,
            "a quarter turn");
    }

    public static void Products()
    {
        Quaternion quarter = Quaternion.AngleAxis(90f, Vector3.up);
        Expect.Near(Quaternion.AngleAxis(180f, Vector3.up), quarter * quarter, kTolerance, "two quarter turns");
        Vector3 point = new Vector3(1f, 2f, 3f);
        Expect.Same(point, Quaternion.identity * point, "the identity leaves a point");
        Quaternion aboutX = Quaternion.AngleAxis(90f, Vector3.right);
        // aboutX applied first, then quarter.
        Expect.Near(quarter * (aboutX * point), (quarter * aboutX) * point, 1e-5f, "composition order");
        Expect.Same(1f, Quaternion.Dot(Quaternion.identity, Quaternion.identity), "Dot");
    }

    public static void HashAndEquals()
    {
        Expect.Equal(0x3F800000 >> 1, Quaternion.identity.GetHashCode(), "identity");
        Expect.True(new Quaternion(-0f, 0f, 0f, 1f).GetHashCode() != Quaternion.identity.GetHashCode(), "-0 differs");
        Quaternion nan = new Quaternion(float.NaN, 0f, 0f, 1f);
        Expect.True(nan.Equals(nan), "NaN equals NaN");
        Expect.False(Quaternion.identity.Equals(new Vector4(0f, 0f, 0f, 1f)), "a Vector4 is no Quaternion");
    }
}
