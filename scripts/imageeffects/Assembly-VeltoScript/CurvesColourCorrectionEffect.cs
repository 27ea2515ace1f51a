using VeltoEngine;

// Remaps the red, green and blue channels through curves baked into small
// ramp textures the shaders sample: one set for near pixels and, with
// depthDependent, a second set for far pixels blended in by a depth curve.
// An optional second stage replaces one colour by another.
public class CurvesColourCorrectionEffect : ScreenEffectCore
{
    public AnimationCurve redCurve;
    public AnimationCurve greenCurve;
    public AnimationCurve blueCurve;
    public AnimationCurve depthCurve;
    public AnimationCurve farRedCurve;
    public AnimationCurve farGreenCurve;
    public AnimationCurve farBlueCurve;
    public bool depthDependent = false;
    public bool replaceColour = false;
    public Color colourToReplace = Color.white;
    public Color replacementColour = Color.white;
    public bool rampsDirty = true;

    public Shader simpleShader;
    Material simpleMaterial;
    public Shader depthShader;
    Material depthMaterial;
    public Shader selectiveShader;
    Material selectiveMaterial;

    // Rows 0, 1, 2: red, green, blue; row 3 is never written.
    Texture2D rgbRamp;
    Texture2D depthRgbRamp;
    Texture2D depthRamp;

    public const int RampWidth = 256;

    // The shaders' properties: the RGB ramp (one name in the simple and the
    // depth-dependent shader), the depth ramp, the far RGB ramp, and the
    // selective stage's colours.
    const string RgbRampName = "_RgbRampTex";
    const string DepthRampName = "_DepthRampTex";
    const string DepthRgbRampName = "_FarRgbRampTex";
    const string FromColourName = "_FromColor";
    const string ToColourName = "_ToColor";

    void CreateMaterials()
    {
        simpleMaterial = CreateEffectMaterial(simpleShader, simpleMaterial);
        depthMaterial = CreateEffectMaterial(depthShader, depthMaterial);
        selectiveMaterial = CreateEffectMaterial(selectiveShader, selectiveMaterial);
        CreateRamps();
    }

    // The three ramp textures, each made when missing.
    void CreateRamps()
    {
        if (rgbRamp == null)
            rgbRamp = new Texture2D(RampWidth, 4, TextureFormat.ARGB32, false);
        if (depthRgbRamp == null)
            depthRgbRamp = new Texture2D(RampWidth, 4, TextureFormat.ARGB32, false);
        if (depthRamp == null)
            depthRamp = new Texture2D(RampWidth, 1, TextureFormat.ARGB32, false);
        rgbRamp.hideFlags = HideFlags.DontSave;
        depthRgbRamp.hideFlags = HideFlags.DontSave;
        depthRamp.hideFlags = HideFlags.DontSave;
        rgbRamp.wrapMode = TextureWrapMode.Clamp;
        depthRgbRamp.wrapMode = TextureWrapMode.Clamp;
        depthRamp.wrapMode = TextureWrapMode.Clamp;
    }

    // Depth textures are needed even without depthDependent: a device
    // without them cannot run the effect at all.
    void Start()
    {
        VerifyDeviceSupport(true);
        rampsDirty = true;
    }

    // Before the camera next renders it must make the depth texture we read.
    void OnEnable()
    {
        if (depthDependent)
            camera.depthTextureMode |= DepthTextureMode.Depth;
    }

    // Also before the first frame has made the ramps.
    public void RebuildRamps()
    {
        CreateRamps();
        BakeRamps();
    }

    // Bakes each ramp whose curves are all assigned and leaves the others
    // as they are: the RGB ramp from the three main curves, the depth ramp
    // from the depth curve, the far RGB ramp from the three far curves.
    // Column x holds the curves at t = x / 255, so both ends are written.
    void BakeRamps()
    {
        bool near = redCurve != null && greenCurve != null && blueCurve != null;
        bool depth = depthCurve != null;
        bool far = farRedCurve != null && farGreenCurve != null && farBlueCurve != null;
        for (int x = 0; x < RampWidth; x++)
        {
            float t = x / 255.0f;
            if (near)
                BakeColumn(rgbRamp, x, t, redCurve, greenCurve, blueCurve);
            if (depth)
                depthRamp.SetPixel(x, 0, Grey(depthCurve.Evaluate(t)));
            if (far)
                BakeColumn(depthRgbRamp, x, t, farRedCurve, farGreenCurve, farBlueCurve);
        }
        if (near)
            rgbRamp.Apply();
        if (depth)
            depthRamp.Apply();
        if (far)
            depthRgbRamp.Apply();
    }

    static void BakeColumn(Texture2D ramp, int x, float t, AnimationCurve red, AnimationCurve green,
                           AnimationCurve blue)
    {
        ramp.SetPixel(x, 0, Grey(red.Evaluate(t)));
        ramp.SetPixel(x, 1, Grey(green.Evaluate(t)));
        ramp.SetPixel(x, 2, Grey(blue.Evaluate(t)));
    }

    static Color Grey(float value)
    {
        float v = Mathf.Clamp01(value);
        return new Color(v, v, v, 1.0f);
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        CreateMaterials();
        if (PassThroughWithout(source, destination, simpleMaterial, depthMaterial, selectiveMaterial))
            return;
        if (rampsDirty)
        {
            BakeRamps();
            rampsDirty = false;
        }
        if (depthDependent)
            camera.depthTextureMode |= DepthTextureMode.Depth;

        bool selective = replaceColour;
        RenderTexture target = selective ? RenderTexture.GetTemporary(source.width, source.height, 0) : destination;
        try
        {
            if (!depthDependent)
            {
                simpleMaterial.SetTexture(RgbRampName, rgbRamp);
                Graphics.Blit(source, target, simpleMaterial);
            }
            else
            {
                depthMaterial.SetTexture(RgbRampName, rgbRamp);
                depthMaterial.SetTexture(DepthRampName, depthRamp);
                depthMaterial.SetTexture(DepthRgbRampName, depthRgbRamp);
                Graphics.Blit(source, target, depthMaterial);
            }
            if (selective)
            {
                selectiveMaterial.SetColor(FromColourName, colourToReplace);
                selectiveMaterial.SetColor(ToColourName, replacementColour);
                Graphics.Blit(target, destination, selectiveMaterial);
            }
        }
        finally
        {
            if (selective)
                RenderTexture.ReleaseTemporary(target);
        }
    }
}
