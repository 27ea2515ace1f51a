// The material property names this module's effects hand to their shaders;
// every shader of the module declares the names its effect sets.
public static class PostPassPropertyNames
{
    // The image an effect reads (set by the blits).
    public const string MainTex = "_MainTex";
    // The lookup texture of the tint effects, indexed by luminance.
    public const string RampTex = "_RampTex";
    // FloatParamPass: how far the image turns to its negative (amount squared).
    public const string InvertAmount = "_InvertAmount";
    // TexFloatPass: how far the image turns to its ramp colour.
    public const string RampBlend = "_RampBlend";
}
