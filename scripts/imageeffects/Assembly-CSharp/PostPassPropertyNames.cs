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

    // The warp effects: the rotation, (centre.x, centre.y, radius.x, radius.y)
    // and the angle in radians.
    public const string Rotation = "_Rotation";
    public const string CenterRadius = "_CenterRadius";
    public const string Angle = "_Angle";

    // ContrastAdaptPass: the measured one-texel luminance and (k, lower limit,
    // upper limit, 0) for the adapt shader; the adapted value for the apply shader.
    public const string MeasuredTex = "_MeasuredTex";
    public const string AdaptParams = "_AdaptParams";
    public const string AdaptTex = "_AdaptTex";

    // TrailBlendPass: the accumulation and the weight of the new image.
    public const string AccumTex = "_AccumTex";
    public const string Weight = "_Weight";

    // GrainPass: the two tiling textures, their offsets and scales, and the
    // strengths (grain, scratches, 0, 0).
    public const string GrainTex = "_GrainTex";
    public const string ScratchTex = "_ScratchTex";
    public const string GrainOffsetScale = "_GrainOffsetScale";
    public const string ScratchOffsetScale = "_ScratchOffsetScale";
    public const string Intensity = "_Intensity";

    // DepthShadePass.
    public const string NoiseTex = "_NoiseTex";
    public const string FarCorner = "_FarCorner";
    public const string NoiseScale = "_NoiseScale";
    public const string Params = "_Params";
    public const string BlurOffset = "_BlurOffset";
    public const string OcclusionTex = "_OcclusionTex";
}
