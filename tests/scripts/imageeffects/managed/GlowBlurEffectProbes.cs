using VeltoEngine;

// The bloom and the blur-and-composite effects as the tests add them
// (test-script classes).
public class GlowFlaresProbe : GlowFlaresEffect
{
}

public class QuarterBlurProbe : QuarterBlurCompositeEffect
{
}

public class DepthPrepassProbe : DepthPrepassBlurEffect
{
}

public class BlurOverlayProbe : BlurOverlayEffect
{
}
