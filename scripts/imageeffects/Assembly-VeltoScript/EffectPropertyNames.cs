// The material property names this module's effects hand to their shaders;
// every shader of the module declares the names its effect sets. The names
// here are shared by several effects; one effect's own names live beside it.
public static class EffectPropertyNames
{
    // The image an effect reads (set by the blits, too).
    public const string MainTex = "_MainTex";

    // The separable blurs' step, in texture coordinates.
    public const string Offsets = "_BlurOffsets";
    // Strength of a blend over the picture (screen blend, bokeh sprites,
    // blurred overlay).
    public const string ScreenBlendIntensity = "_Strength";
    // Strength of an added layer (additive bloom, blur composites, aspect
    // strengths).
    public const string AdditiveIntensity = "_AddStrength";
    // Brightness cut: a vector for the bright passes and bokeh selection, a
    // float for the blur composite.
    public const string Threshold = "_BrightCut";
    // The full picture a pass reads beside its main texture.
    public const string ColorBuffer = "_PictureTex";
}
