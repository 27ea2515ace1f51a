// The property names of the blur-and-composite effects' own shaders.
public static class BlurCompositeNames
{
    // The blurred copy the composites blend over the picture.
    public const string BlurredTex = "_BlurredTex";
    // The depth pre-pass's full-size picture with its blur weights.
    public const string FullTex = "_FullTex";
    // The overlay's second strength and the finish's amount.
    public const string OverlayAmount = "_OverlayAmount";
    public const string FinishAmount = "_FinishAmount";
}
