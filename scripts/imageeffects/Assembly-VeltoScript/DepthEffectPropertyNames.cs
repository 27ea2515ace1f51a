// The material property names the depth-reading effects (depth of field,
// light shafts, fog) hand to their shaders; the names they share with the
// module's other effects are in EffectPropertyNames.
public static class DepthEffectPropertyNames
{
    // Depth of field with bokeh.
    public const string ForegroundExtrude = "_FrontGrow";
    public const string CurveParams = "_FocusCurve";
    public const string InvTargetSize = "_InvTargetSize";
    public const string LowTex = "_LowTex";
    public const string MediumTex = "_MediumTex";
    public const string BackgroundDefocus = "_BackBlurTex";
    public const string ForegroundDefocus = "_FrontBlurTex";
    public const string ForegroundSource = "_FrontSourceTex";
    public const string BokehSource = "_BokehSourceTex";
    public const string BokehScale = "_BokehScale";

    // Two-layer depth of field.
    public const string LayerTex = "_LayerTex";
    public const string LowBackground = "_LowBackTex";

    // Light shafts.
    public const string BlurRadius = "_RadialStep";
    public const string LightPosition = "_LightScreenPos";
    public const string NoSkyMask = "_OpenSkyWeight";
    public const string SkyboxTex = "_SkyTex";
    public const string ShaftColor = "_ShaftTint";

    // Fog.
    public const string CornerRays = "_CornerRays";
    public const string CameraPosition = "_CameraPosWS";
    public const string FogStart = "_FogStartParams";
    public const string FogHeight = "_FogHeightParams";
    public const string FogDensity = "_FogDensity";
    public const string FogColor = "_FogTint";
}
