using VeltoEngine;

// Blurs the picture by distance from a focal plane read from the camera's
// depth texture: the background always, the foreground too at the higher
// quality, and optionally splats a bokeh sprite per low-resolution texel into
// the blurred layers. The frame's textures are borrowed in OnRenderImage and
// all returned before it ends.
public class BokehDepthOfFieldEffect : ScreenEffectCore
{
    public Transform focusTarget;
    public int qualityLevel = 1;
    public int resolutionLevel = 4;
    public bool simpleFocusMode = true;
    public float focusDistance = 1.0f;
    public float curveFactor = 0.5f;
    public float advancedFocusDistance = 0.0f;
    public float nearCurve = 1.0f;
    public float farCurve = 1.0f;
    public float focusBandSize = 0.0f;
    public int blurIterations = 2;
    public float spreadLimit = 1.75f;
    public float foregroundGrow = 1.15f;
    public bool showFocus = false;
    public int bokehLayers = 1;
    public bool bokehEnabled = false;
    public float bokehSize = 2.4f;
    public float bokehStrength = 0.15f;
    public float bokehContrastCut = 0.1f;
    public float bokehLumaCut = 0.55f;
    public int bokehReduction = 1;

    public Shader blurShader;
    Material blurMaterial;
    public Shader dofShader;
    Material dofMaterial;
    public Shader bokehShader;
    public Texture2D bokehTexture;
    Material bokehMaterial;

    public float nearCurveValue = 2.0f;
    public float farCurveValue = 2.0f;
    public float focusDepth01 = 0.1f;
    public float aspectRatio = 1.25f;
    public float baseTexel = 1.0f / 512.0f;
    public bool bokehShaderOk = true;

    RenderTexture foregroundTexture;
    RenderTexture mediumTexture;
    RenderTexture finalDefocus;
    RenderTexture lowTexture;
    RenderTexture bokehSource;
    RenderTexture bokehSource2;
    // The picture with its blur amounts: the source is never drawn into
    // while it is read.
    RenderTexture picture;

    const int SmoothDownsamplePass = 6;
    const float BokehExtraBlur = 2.0f;
    const int BokehBackground = 1;
    const int BokehForeground = 2;

    void CreateMaterials()
    {
        blurMaterial = CreateEffectMaterial(blurShader, blurMaterial);
        dofMaterial = CreateEffectMaterial(dofShader, dofMaterial);
        // A missing bokeh shader counts as unsupported.
        bokehShaderOk = bokehShader != null && bokehShader.isSupported;
        if (bokehEnabled && bokehShaderOk && bokehShader)
            bokehMaterial = CreateEffectMaterial(bokehShader, bokehMaterial);
    }

    void Start()
    {
        CreateMaterials();
        VerifyDeviceSupport(true);
    }

    // Before the camera next renders it must make the depth texture we read.
    void OnEnable()
    {
        camera.depthTextureMode |= DepthTextureMode.Depth;
    }

    void OnDisable()
    {
        QuadMeshBuilder.ReleaseCache();
    }

    float DepthOfDistance(float worldDist)
    {
        Camera view = camera;
        Vector3 point = view.transform.position + view.transform.forward * (worldDist - view.nearClipPlane);
        return view.WorldToViewportPoint(point).z / (view.farClipPlane - view.nearClipPlane);
    }

    public int MainDivider()
    {
        return resolutionLevel >= 3 ? 2 : 1;
    }

    public int LowDivider(int divider)
    {
        if (resolutionLevel == 2 || resolutionLevel == 4)
            return divider * 2;
        return divider;
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        CreateMaterials();
        if (curveFactor < 0.0f)
            curveFactor = 0.0f;
        // Zero or less would divide the bokeh textures' size by zero.
        if (bokehReduction < 1)
            bokehReduction = 1;
        bokehEnabled = bokehEnabled && bokehShaderOk;
        if (PassThroughWithout(source, destination, blurMaterial, dofMaterial))
            return;
        float multiplier = bokehEnabled ? 2.0f : 1.0f;
        bool foreground = qualityLevel > 1;
        Camera view = camera;
        float near = view.nearClipPlane;
        float far = view.farClipPlane;
        float focal01Size = focusBandSize / (far - near);

        if (simpleFocusMode)
        {
            float d = focusTarget ? view.WorldToViewportPoint(focusTarget.position).z / far : DepthOfDistance(focusDistance);
            focusDepth01 = d;
            nearCurveValue = d * curveFactor;
            farCurveValue = nearCurveValue;
        }
        else
        {
            focusDepth01 = focusTarget ? view.WorldToViewportPoint(focusTarget.position).z / far
                                       : DepthOfDistance(advancedFocusDistance);
            nearCurveValue = nearCurve;
            farCurveValue = farCurve;
        }
        foreground = foreground && focusDistance > near + float.Epsilon;

        aspectRatio = (source.width * 1.0f) / (source.height * 1.0f);
        baseTexel = 1.0f / 512.0f;

        ForgetTextures();
        dofMaterial.SetFloat(DepthEffectPropertyNames.ForegroundExtrude, foregroundGrow);
        float start = simpleFocusMode ? 1.0f / nearCurveValue : nearCurveValue;
        float end = simpleFocusMode ? 1.0f / farCurveValue : farCurveValue;
        dofMaterial.SetVector(DepthEffectPropertyNames.CurveParams, new Vector4(start, end, focal01Size * 0.5f, focusDepth01));
        dofMaterial.SetVector(DepthEffectPropertyNames.InvTargetSize,
                              new Vector4(1.0f / (source.width * 1.0f), 1.0f / (source.height * 1.0f), 0.0f, 0.0f));

        int divider = MainDivider();
        int low = LowDivider(divider);
        try
        {
            BorrowTextures(foreground, source, divider, low);

            Graphics.Blit(source, picture, dofMaterial, 3);
            Reduce(picture, mediumTexture);
            BlurPasses(mediumTexture, mediumTexture, 1, 4, spreadLimit);

            bool bokehBack = bokehEnabled && (bokehLayers & BokehBackground) != 0;
            if (bokehBack)
            {
                dofMaterial.SetVector(EffectPropertyNames.Threshold, new Vector4(bokehContrastCut, bokehLumaCut, 0.95f, 0.0f));
                Graphics.Blit(mediumTexture, bokehSource2, dofMaterial, 11);
                Graphics.Blit(mediumTexture, lowTexture, dofMaterial, 10);
                BlurPasses(lowTexture, lowTexture, blurIterations, 0, spreadLimit * multiplier);
            }
            else
            {
                Reduce(mediumTexture, lowTexture);
                BlurPasses(lowTexture, lowTexture, blurIterations, 0, spreadLimit);
            }

            blurMaterial.SetTexture(DepthEffectPropertyNames.LowTex, lowTexture);
            blurMaterial.SetTexture(DepthEffectPropertyNames.MediumTex, mediumTexture);
            Graphics.Blit(null, finalDefocus, blurMaterial, 3);
            blurMaterial.SetTexture(DepthEffectPropertyNames.LowTex, null);
            blurMaterial.SetTexture(DepthEffectPropertyNames.MediumTex, null);
            if (bokehBack)
                SplatBokeh(bokehSource2, bokehSource, finalDefocus);

            dofMaterial.SetTexture(DepthEffectPropertyNames.BackgroundDefocus, finalDefocus);
            dofMaterial.SetTexture(DepthEffectPropertyNames.MediumTex, mediumTexture);
            Graphics.Blit(picture, foreground ? foregroundTexture : destination, dofMaterial, showFocus ? 2 : 0);
            dofMaterial.SetTexture(DepthEffectPropertyNames.MediumTex, null);

            if (foreground)
            {
                Graphics.Blit(foregroundTexture, picture, dofMaterial, 5);
                Reduce(picture, mediumTexture);
                BlurFront(mediumTexture, mediumTexture, 1, 2, spreadLimit);
                bool bokehFront = bokehEnabled && (bokehLayers & BokehForeground) != 0;
                if (bokehFront)
                {
                    dofMaterial.SetVector(EffectPropertyNames.Threshold,
                                          new Vector4(bokehContrastCut * 0.5f, bokehLumaCut, 0.0f, 0.0f));
                    Graphics.Blit(mediumTexture, bokehSource2, dofMaterial, 11);
                    Graphics.Blit(mediumTexture, lowTexture, dofMaterial, 10);
                    BlurFront(lowTexture, lowTexture, blurIterations, 1, spreadLimit * multiplier);
                }
                else
                {
                    BlurFront(mediumTexture, lowTexture, blurIterations, 1, spreadLimit);
                }
                Graphics.Blit(lowTexture, finalDefocus);
                dofMaterial.SetTexture(DepthEffectPropertyNames.ForegroundDefocus, finalDefocus);
                Graphics.Blit(picture, destination, dofMaterial, showFocus ? 1 : 4);
                if (bokehFront)
                    SplatBokeh(bokehSource2, bokehSource, destination);
            }
        }
        finally
        {
            ReturnTextures();
        }
    }

    // Last frame's textures went back to the pool: no material may name one
    // while this frame draws into it.
    void ForgetTextures()
    {
        dofMaterial.SetTexture(DepthEffectPropertyNames.BackgroundDefocus, null);
        dofMaterial.SetTexture(DepthEffectPropertyNames.ForegroundDefocus, null);
        dofMaterial.SetTexture(DepthEffectPropertyNames.MediumTex, null);
        blurMaterial.SetTexture(DepthEffectPropertyNames.LowTex, null);
        blurMaterial.SetTexture(DepthEffectPropertyNames.MediumTex, null);
        blurMaterial.SetTexture(DepthEffectPropertyNames.ForegroundSource, null);
    }

    void BorrowTextures(bool foreground, RenderTexture source, int divider, int low)
    {
        foregroundTexture = foreground ? RenderTexture.GetTemporary(source.width, source.height, 0) : null;
        picture = RenderTexture.GetTemporary(source.width, source.height, 0);
        mediumTexture = RenderTexture.GetTemporary(source.width / divider, source.height / divider, 0);
        finalDefocus = RenderTexture.GetTemporary(source.width / divider, source.height / divider, 0);
        lowTexture = RenderTexture.GetTemporary(source.width / low, source.height / low, 0);
        bokehSource = null;
        bokehSource2 = null;
        if (bokehEnabled)
        {
            int bokehDivider = low * bokehReduction;
            bokehSource = RenderTexture.GetTemporary(source.width / bokehDivider, source.height / bokehDivider, 0);
            bokehSource2 = RenderTexture.GetTemporary(source.width / bokehDivider, source.height / bokehDivider, 0);
            bokehSource.filterMode = FilterMode.Bilinear;
            bokehSource2.filterMode = FilterMode.Bilinear;
            RenderTexture.active = bokehSource2;
            GL.Clear(false, true, new Color(0.0f, 0.0f, 0.0f, 0.0f));
        }
        source.filterMode = FilterMode.Bilinear;
        picture.filterMode = FilterMode.Bilinear;
        finalDefocus.filterMode = FilterMode.Bilinear;
        mediumTexture.filterMode = FilterMode.Bilinear;
        lowTexture.filterMode = FilterMode.Bilinear;
        if (foregroundTexture)
            foregroundTexture.filterMode = FilterMode.Bilinear;
    }

    void Reduce(RenderTexture from, RenderTexture to)
    {
        dofMaterial.SetVector(DepthEffectPropertyNames.InvTargetSize,
                              new Vector4(1.0f / (to.width * 1.0f), 1.0f / (to.height * 1.0f), 0.0f, 0.0f));
        Graphics.Blit(from, to, dofMaterial, SmoothDownsamplePass);
    }

    void BlurPasses(RenderTexture from, RenderTexture to, int iterations, int pass, float spread)
    {
        RenderTexture tmp = RenderTexture.GetTemporary(to.width, to.height, 0);
        try
        {
            if (iterations < 2)
            {
                blurMaterial.SetVector(EffectPropertyNames.Offsets, new Vector4(0.0f, spread * baseTexel, 0.0f, 0.0f));
                Graphics.Blit(from, tmp, blurMaterial, pass);
                blurMaterial.SetVector(EffectPropertyNames.Offsets,
                                       new Vector4(spread / aspectRatio * baseTexel, 0.0f, 0.0f, 0.0f));
                Graphics.Blit(tmp, to, blurMaterial, pass);
            }
            else
            {
                BlurFourWay(from, to, pass, spread, tmp);
                if (iterations > 2)
                {
                    blurMaterial.SetVector(EffectPropertyNames.Offsets, new Vector4(0.0f, spread * baseTexel, 0.0f, 0.0f));
                    Graphics.Blit(to, tmp, blurMaterial, pass);
                    blurMaterial.SetVector(EffectPropertyNames.Offsets,
                                           new Vector4(spread / aspectRatio * baseTexel, 0.0f, 0.0f, 0.0f));
                    Graphics.Blit(tmp, to, blurMaterial, pass);
                }
            }
        }
        finally
        {
            RenderTexture.ReleaseTemporary(tmp);
        }
    }

    // BlurPasses with the unblurred input as the foreground source; blurring
    // a texture into itself reads a copy of it, never the texture drawn into.
    void BlurFront(RenderTexture from, RenderTexture to, int iterations, int pass, float spread)
    {
        RenderTexture copy = null;
        try
        {
            RenderTexture frontSource = from;
            if (from == to)
            {
                copy = RenderTexture.GetTemporary(from.width, from.height, 0);
                Graphics.Blit(from, copy);
                frontSource = copy;
            }
            blurMaterial.SetTexture(DepthEffectPropertyNames.ForegroundSource, frontSource);
            BlurPasses(from, to, iterations, pass, spread);
            blurMaterial.SetTexture(DepthEffectPropertyNames.ForegroundSource, null);
        }
        finally
        {
            if (copy != null)
                RenderTexture.ReleaseTemporary(copy);
        }
    }

    void BlurFourWay(RenderTexture from, RenderTexture to, int pass, float spread, RenderTexture tmp)
    {
        float s = spread * baseTexel;
        blurMaterial.SetVector(EffectPropertyNames.Offsets, new Vector4(0.0f, s, 0.0f, 0.0f));
        Graphics.Blit(from, tmp, blurMaterial, pass);
        blurMaterial.SetVector(EffectPropertyNames.Offsets, new Vector4(s / aspectRatio, 0.0f, 0.0f, 0.0f));
        Graphics.Blit(tmp, to, blurMaterial, pass);
        blurMaterial.SetVector(EffectPropertyNames.Offsets, new Vector4(s / aspectRatio, s, 0.0f, 0.0f));
        Graphics.Blit(to, tmp, blurMaterial, pass);
        blurMaterial.SetVector(EffectPropertyNames.Offsets, new Vector4(s / aspectRatio, -s, 0.0f, 0.0f));
        Graphics.Blit(tmp, to, blurMaterial, pass);
    }

    void SplatBokeh(RenderTexture bokehInfo, RenderTexture tempTex, RenderTexture finalTarget)
    {
        if (!bokehMaterial)
            return;
        Mesh[] meshes = QuadMeshBuilder.MeshesForGrid(tempTex.width, tempTex.height);
        RenderTexture.active = tempTex;
        GL.Clear(false, true, new Color(0.0f, 0.0f, 0.0f, 0.0f));
        GL.PushMatrix();
        GL.LoadIdentity();
        bokehInfo.filterMode = FilterMode.Point;
        float arW = (bokehInfo.width * 1.0f) / (bokehInfo.height * 1.0f);
        float sc = 2.0f / (bokehInfo.width * 1.0f) + bokehSize * spreadLimit * BokehExtraBlur * baseTexel;
        bokehMaterial.SetTexture(DepthEffectPropertyNames.BokehSource, bokehInfo);
        bokehMaterial.SetTexture(EffectPropertyNames.MainTex, bokehTexture);
        bokehMaterial.SetVector(DepthEffectPropertyNames.BokehScale, new Vector4(sc, sc * arW, 0.5f, 0.5f * arW));
        bokehMaterial.SetFloat(EffectPropertyNames.ScreenBlendIntensity, bokehStrength);
        bokehMaterial.SetPass(0);
        for (int i = 0; i < meshes.Length; i++)
        {
            if (meshes[i])
                Graphics.DrawMeshNow(meshes[i], Matrix4x4.identity);
        }
        GL.PopMatrix();
        Graphics.Blit(tempTex, finalTarget, dofMaterial, 8);
        bokehInfo.filterMode = FilterMode.Bilinear;
    }

    void ReturnTextures()
    {
        Return(ref foregroundTexture);
        Return(ref picture);
        Return(ref mediumTexture);
        Return(ref finalDefocus);
        Return(ref lowTexture);
        Return(ref bokehSource);
        Return(ref bokehSource2);
    }

    static void Return(ref RenderTexture texture)
    {
        if (texture)
            RenderTexture.ReleaseTemporary(texture);
        texture = null;
    }
}
