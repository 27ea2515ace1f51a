// The material property names this module's effects hand to their shaders;
// every shader of the module declares the names its effect sets.
public static class EffectPropertyNames
{
    // The image an effect reads (set by the blits, too).
    public const string MainTex = "_MainTex";

    // Colour correction by curves: the three ramp textures (the RGB ramp
    // under one name in the simple and the depth-dependent shader) and the
    // colours of the selective stage.
    public const string RgbRamp = "_RgbRampTex";
    public const string DepthRamp = "_DepthRampTex";
    public const string DepthRgbRamp = "_FarRgbRampTex";
    public const string FromColour = "_FromColor";
    public const string ToColour = "_ToColor";

    // The multi-mode effect's line pattern (mode 3): strength and count.
    public const string LineStrength = "_LineStrength";
    public const string LineCount = "_LineCount";

    // The depth-and-normals edge effect.
    public const string EdgeSensitivity = "_EdgeSensitivity";
    public const string SampleDistance = "_SampleDistance";
    public const string EdgeBackground = "_EdgeBackground";

    // The additive intensity (the aspect-strength effect's strength vector).
    public const string AddIntensity = "_AddIntensity";
}
