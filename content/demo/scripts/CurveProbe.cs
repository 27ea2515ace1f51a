using System.Globalization;
using VeltoEngine;

// Logs the value of its curve (set in the scene) half a second in, at start.
public class CurveProbe : MonoBehaviour
{
    public AnimationCurve curve;

    void Start()
    {
        Debug.Log(string.Format(CultureInfo.InvariantCulture, "Curve at 0.5 = {0}", curve.Evaluate(0.5f)));
    }
}
