// The material property names this module's effects hand to their shaders;
// every shader of the module declares the names its effect sets.
public static class EffectPropertyNames
{
    // The image an effect reads (set by the blits, too).
    public const string MainTex = "_MainTex";
}
