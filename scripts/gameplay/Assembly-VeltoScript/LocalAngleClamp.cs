using VeltoEngine;

// Keeps one local rotation angle of its object (a turret, a camera arm turned
// by other scripts) within minAngle..maxAngle around the angle it had at
// start. Runs in late update, after the scripts that turn it.
public class LocalAngleClamp : MonoBehaviour
{
    public ClampAxis clampAxis = ClampAxis.X;
    // Degrees, relative to the starting angle.
    public float minAngle = 0.0f;
    public float maxAngle = 0.0f;
    public Transform ownTransform;
    // Unit vector of the axis; stays zero for an axis value outside 0..2.
    public Vector3 axisVector = Vector3.zero;
    public Quaternion minRotation;
    public Quaternion maxRotation;
    public float range;

    void Start()
    {
        ownTransform = transform;
        if (clampAxis == ClampAxis.X)
            axisVector = Vector3.right;
        else if (clampAxis == ClampAxis.Y)
            axisVector = Vector3.up;
        else if (clampAxis == ClampAxis.Z)
            axisVector = Vector3.forward;
        float start = ownTransform.localRotation.eulerAngles[(int)clampAxis];
        Quaternion startRotation = Quaternion.AngleAxis(start, axisVector);
        minRotation = startRotation * Quaternion.AngleAxis(minAngle, axisVector);
        maxRotation = startRotation * Quaternion.AngleAxis(maxAngle, axisVector);
        range = maxAngle - minAngle;
    }

    // Outside the range the angle snaps to the nearer limit (a tie to the
    // minimum); the other two angles are written back as read.
    void LateUpdate()
    {
        int axis = (int)clampAxis;
        Vector3 angles = ownTransform.localRotation.eulerAngles;
        Quaternion rotation = Quaternion.AngleAxis(angles[axis], axisVector);
        float toMin = Quaternion.Angle(rotation, minRotation);
        float toMax = Quaternion.Angle(rotation, maxRotation);
        if (toMin <= range && toMax <= range)
            return;
        angles[axis] = toMin > toMax ? maxRotation.eulerAngles[axis] : minRotation.eulerAngles[axis];
        ownTransform.localEulerAngles = angles;
    }
}
