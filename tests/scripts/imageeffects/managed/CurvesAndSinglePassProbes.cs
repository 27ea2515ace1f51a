using System.Reflection;
using VeltoEngine;

// The curves effect with curves the tests choose and its ramps read back.
public class CurvesProbe : CurvesColourCorrectionEffect
{
    static AnimationCurve Constant(float value)
    {
        return AnimationCurve.Linear(0.0f, value, 1.0f, value);
    }

    // The main curves: red constant 1.3 (baked as 1), green constant -0.2
    // (baked as 0), blue rising from 0 to 1.
    public void UseClampedCurves()
    {
        redCurve = Constant(1.3f);
        greenCurve = Constant(-0.2f);
        blueCurve = AnimationCurve.Linear(0.0f, 0.0f, 1.0f, 1.0f);
    }

    // The main curves: red 1 - t, green 0.2 + 0.6 t, blue eased from 0 to 1.
    public void UseMainCurves()
    {
        redCurve = AnimationCurve.Linear(0.0f, 1.0f, 1.0f, 0.0f);
        greenCurve = AnimationCurve.Linear(0.0f, 0.2f, 1.0f, 0.8f);
        blueCurve = AnimationCurve.EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    }

    // Every curve, each different and some beyond 0..1.
    public void UseAllCurves()
    {
        UseMainCurves();
        depthCurve = AnimationCurve.EaseInOut(0.0f, -0.1f, 1.0f, 1.2f);
        farRedCurve = AnimationCurve.Linear(0.0f, 0.5f, 1.0f, 1.5f);
        farGreenCurve = AnimationCurve.EaseInOut(0.0f, 1.0f, 1.0f, 0.0f);
        farBlueCurve = Constant(0.25f);
    }

    public void SetRedConstant(float value)
    {
        redCurve = Constant(value);
    }

    Texture2D Ramp(string name)
    {
        FieldInfo field = typeof(CurvesColourCorrectionEffect).GetField(name, BindingFlags.Instance | BindingFlags.NonPublic);
        return (Texture2D)field.GetValue(this);
    }

    // Red of the ramp ("rgbRamp", "depthRamp", "depthRgbRamp") at column x
    // of the row, 0..255.
    public int RampValue(string ramp, int x, int row)
    {
        Color[] pixel = Ramp(ramp).GetPixels(x, row, 1, 1, 0);
        return Mathf.RoundToInt(pixel[0].r * 255.0f);
    }

    // Empty when every column x of the ramp's row holds
    // round(255 * clamp01(curve(x / 255))) within 1, else the first
    // column that does not.
    public string RampMismatch(string ramp, int row, AnimationCurve curve)
    {
        for (int x = 0; x < RampWidth; x++)
        {
            int expected = Mathf.RoundToInt(255.0f * Mathf.Clamp01(curve.Evaluate(x / 255.0f)));
            int actual = RampValue(ramp, x, row);
            if (actual < expected - 1 || actual > expected + 1)
                return ramp + " row " + row + " column " + x + ": " + actual + ", expected " + expected;
        }
        return "";
    }

    // RampMismatch for each ramp row against its curve, joined.
    public string EveryRampMismatch(bool depthAndFar)
    {
        string found = RampMismatch("rgbRamp", 0, redCurve) + RampMismatch("rgbRamp", 1, greenCurve) +
                       RampMismatch("rgbRamp", 2, blueCurve);
        if (depthAndFar)
            found += RampMismatch("depthRamp", 0, depthCurve) + RampMismatch("depthRgbRamp", 0, farRedCurve) +
                     RampMismatch("depthRgbRamp", 1, farGreenCurve) + RampMismatch("depthRgbRamp", 2, farBlueCurve);
        return found;
    }
}

public class MultiModeProbe : MultiModeEffect
{
}

public class NormalsEdgeProbe : NormalsEdgeEffect
{
}

public class AspectStrengthProbe : AspectStrengthEffect
{
}
