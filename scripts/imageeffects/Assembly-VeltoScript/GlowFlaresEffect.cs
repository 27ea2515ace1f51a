using VeltoEngine;

// Bloom: the bright parts of the picture, cut out at quarter size and
// blurred, blended back over it; optionally with lens flares (mirrored
// ghosts in four tints, horizontally stretched streaks, or both) added to
// the bloom first. Every texture is borrowed and returned within the frame.
public class GlowFlaresEffect : ScreenEffectCore
{
    public int compositePass = 0;
    public float blurSpread = 1.5f;
    public float glowMaskAmount = 0.5f;
    public float glowStrength = 1.0f;
    public float glowThreshold = 0.5f;
    public int glowBlurRounds = 2;
    public bool flaresEnabled = false;
    public int streakBlurRounds = 2;
    public int flareKind = 1;
    public float streakStretch = 3.5f;
    public float flareStrength = 1.0f;
    public float flareThreshold = 0.3f;
    public Color ghostTint1 = new Color(0.4f, 0.4f, 0.8f, 0.75f);
    public Color ghostTint2 = new Color(0.4f, 0.8f, 0.8f, 0.75f);
    public Color ghostTint3 = new Color(0.8f, 0.4f, 0.8f, 0.75f);
    public Color ghostTint4 = new Color(0.8f, 0.4f, 0.0f, 0.75f);

    public Shader screenBlendShader;
    Material screenBlendMaterial;
    public Shader lensFlareShader;
    Material lensFlareMaterial;
    public Shader vignetteShader;
    Material vignetteMaterial;
    public Shader blurShader;
    Material blurMaterial;
    public Shader addShader;
    Material addMaterial;
    public Shader anamorphicShader;
    Material anamorphicMaterial;
    public Shader brightPassShader;
    Material brightPassMaterial;

    // The bright filters scale by 1 / (1 - threshold): thresholds are kept
    // at or below this bound (a factor of at most 100), so that a threshold
    // of 1 or more cannot send infinities to the shaders.
    public const float MaxThreshold = 0.99f;

    const float BaseTexel = 1.0f / 512.0f;
    const int DownsamplePass = 2;

    // This effect's own property names.
    const string MaskAmount = "_GlowMask";
    const string VignetteAmount = "_EdgeDarken";
    const string FlareTint = "_FlareTint";
    const string Stretch = "_Stretch";
    static readonly string[] GhostTints = { "_GhostTint1", "_GhostTint2", "_GhostTint3", "_GhostTint4" };

    void CreateMaterials()
    {
        screenBlendMaterial = CreateEffectMaterial(screenBlendShader, screenBlendMaterial);
        lensFlareMaterial = CreateEffectMaterial(lensFlareShader, lensFlareMaterial);
        vignetteMaterial = CreateEffectMaterial(vignetteShader, vignetteMaterial);
        blurMaterial = CreateEffectMaterial(blurShader, blurMaterial);
        addMaterial = CreateEffectMaterial(addShader, addMaterial);
        anamorphicMaterial = CreateEffectMaterial(anamorphicShader, anamorphicMaterial);
        brightPassMaterial = CreateEffectMaterial(brightPassShader, brightPassMaterial);
    }

    void Start()
    {
        CreateMaterials();
        VerifyDeviceSupport(false);
    }

    // The bright filter's vector: the threshold and the factor that stretches
    // what lies above it back to 0..1.
    public static Vector4 ThresholdVector(float threshold)
    {
        return new Vector4(threshold, 1.0f / (1.0f - threshold), 0.0f, 0.0f);
    }

    void BrightPass(float threshold, float mask, RenderTexture from, RenderTexture to)
    {
        brightPassMaterial.SetVector(EffectPropertyNames.Threshold, ThresholdVector(threshold));
        brightPassMaterial.SetFloat(MaskAmount, mask);
        Graphics.Blit(from, to, brightPassMaterial);
    }

    void EdgeDarken(float amount, RenderTexture from, RenderTexture to)
    {
        vignetteMaterial.SetFloat(VignetteAmount, amount);
        Graphics.Blit(from, to, vignetteMaterial);
    }

    void DrawGhosts(RenderTexture from, RenderTexture to)
    {
        Color[] tints = { ghostTint1, ghostTint2, ghostTint3, ghostTint4 };
        for (int i = 0; i < tints.Length; i++)
            lensFlareMaterial.SetVector(GhostTints[i], (Vector4)tints[i] * flareStrength);
        Graphics.Blit(from, to, lensFlareMaterial);
    }

    void AddOnto(float intensity, RenderTexture from, RenderTexture to)
    {
        addMaterial.SetFloat(EffectPropertyNames.AdditiveIntensity, intensity);
        Graphics.Blit(from, to, addMaterial);
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        CreateMaterials();
        if (PassThroughWithout(source, destination, screenBlendMaterial, lensFlareMaterial, vignetteMaterial,
                               blurMaterial, addMaterial, anamorphicMaterial, brightPassMaterial))
            return;
        if (PassThroughWhenSmallerThan(source, destination, 4))
            return;
        if (glowThreshold > MaxThreshold)
            glowThreshold = MaxThreshold;
        if (flareThreshold > MaxThreshold)
            flareThreshold = MaxThreshold;
        if (glowBlurRounds < 1)
            glowBlurRounds = 1;

        int w = source.width;
        int h = source.height;
        RenderTexture half = RenderTexture.GetTemporary(w / 2, h / 2, 0);
        RenderTexture quarter1 = RenderTexture.GetTemporary(w / 4, h / 4, 0);
        RenderTexture quarter2 = RenderTexture.GetTemporary(w / 4, h / 4, 0);
        RenderTexture quarter3 = RenderTexture.GetTemporary(w / 4, h / 4, 0);
        try
        {
            float aspect = (w * 1.0f) / (h * 1.0f);

            Graphics.Blit(source, half, screenBlendMaterial, DownsamplePass);
            Graphics.Blit(half, quarter1, screenBlendMaterial, DownsamplePass);
            RenderTexture.ReleaseTemporary(half);
            half = null;

            BrightPass(glowThreshold, glowMaskAmount, quarter1, quarter2);

            float spread = glowBlurRounds * 1.0f * blurSpread;
            for (int i = 0; i < glowBlurRounds; i++)
            {
                blurMaterial.SetVector(EffectPropertyNames.Offsets, new Vector4(0.0f, spread * BaseTexel, 0.0f, 0.0f));
                Graphics.Blit(i == 0 ? quarter2 : quarter1, quarter3, blurMaterial);
                blurMaterial.SetVector(EffectPropertyNames.Offsets, new Vector4(spread / aspect * BaseTexel, 0.0f, 0.0f, 0.0f));
                Graphics.Blit(quarter3, quarter1, blurMaterial);
            }

            if (flaresEnabled)
            {
                if (flareKind == 0)
                    Ghosts(quarter1, quarter2, quarter3);
                else
                    Streaks(aspect, quarter1, quarter2, quarter3);
            }

            screenBlendMaterial.SetFloat(EffectPropertyNames.ScreenBlendIntensity, glowStrength);
            screenBlendMaterial.SetTexture(EffectPropertyNames.ColorBuffer, source);
            Graphics.Blit(quarter1, destination, screenBlendMaterial, compositePass);
        }
        finally
        {
            if (half != null)
                RenderTexture.ReleaseTemporary(half);
            RenderTexture.ReleaseTemporary(quarter1);
            RenderTexture.ReleaseTemporary(quarter2);
            RenderTexture.ReleaseTemporary(quarter3);
        }
    }

    // Ghosts of the flares' bright parts, blurred a little and darkened
    // towards the edges, added onto the bloom in quarter1.
    void Ghosts(RenderTexture quarter1, RenderTexture quarter2, RenderTexture quarter3)
    {
        BrightPass(flareThreshold, 0.0f, quarter2, quarter3);
        blurMaterial.SetVector(EffectPropertyNames.Offsets, new Vector4(0.0f, 2.0f / quarter1.height));
        Graphics.Blit(quarter3, quarter2, blurMaterial);
        blurMaterial.SetVector(EffectPropertyNames.Offsets, new Vector4(2.0f / quarter1.width, 0.0f));
        Graphics.Blit(quarter2, quarter3, blurMaterial);
        EdgeDarken(0.975f, quarter3, quarter2);
        DrawGhosts(quarter2, quarter1);
    }

    // Anamorphic streaks, widened in three steps and blurred, added onto the
    // bloom in quarter1; any kind but 1 adds the ghosts of the streaks too.
    void Streaks(float aspect, RenderTexture quarter1, RenderTexture quarter2, RenderTexture quarter3)
    {
        anamorphicMaterial.SetVector(EffectPropertyNames.Threshold, ThresholdVector(flareThreshold));
        anamorphicMaterial.SetVector(FlareTint, (Vector4)ghostTint1 * ghostTint1.a * flareStrength);
        Graphics.Blit(quarter3, quarter2, anamorphicMaterial, 2);
        Graphics.Blit(quarter2, quarter3, anamorphicMaterial, 3);

        anamorphicMaterial.SetVector(EffectPropertyNames.Offsets, new Vector4(blurSpread / aspect * BaseTexel, 0.0f, 0.0f, 0.0f));
        anamorphicMaterial.SetFloat(Stretch, streakStretch);
        Graphics.Blit(quarter3, quarter2, anamorphicMaterial, 1);
        anamorphicMaterial.SetFloat(Stretch, streakStretch * 2.0f);
        Graphics.Blit(quarter2, quarter3, anamorphicMaterial, 1);
        anamorphicMaterial.SetFloat(Stretch, streakStretch * 4.0f);
        Graphics.Blit(quarter3, quarter2, anamorphicMaterial, 1);

        for (int i = 0; i < streakBlurRounds; i++)
        {
            blurMaterial.SetVector(EffectPropertyNames.Offsets, new Vector4(streakStretch * 2.0f / aspect * BaseTexel, 0.0f, 0.0f, 0.0f));
            Graphics.Blit(quarter2, quarter3, blurMaterial);
            blurMaterial.SetVector(EffectPropertyNames.Offsets, new Vector4(streakStretch * 2.0f / aspect * BaseTexel, 0.0f, 0.0f, 0.0f));
            Graphics.Blit(quarter3, quarter2, blurMaterial);
        }

        if (flareKind != 1)
        {
            EdgeDarken(1.0f, quarter2, quarter3);
            DrawGhosts(quarter3, quarter2);
        }
        AddOnto(1.0f, quarter2, quarter1);
    }
}
