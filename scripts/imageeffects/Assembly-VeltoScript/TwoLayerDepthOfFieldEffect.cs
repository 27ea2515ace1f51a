using VeltoEngine;

// Blurs the picture by distance from a focal plane a fixed distance ahead of
// the camera, with an optional foreground layer blurred on its own and handed
// to the composite.
public class TwoLayerDepthOfFieldEffect : ScreenEffectCore
{
    public int divider = 2;
    public int blurIterations = 2;
    public bool frontLayer = true;
    public int frontBlurRounds = 2;
    public float blurSpread = 1.5f;
    public float planeDistance = 30.0f;
    public float bandScale = 1.65f;
    public bool showFocus = false;
    public float curveStart = 0.0f;
    public float focalPoint01 = 0.2f;
    public float curveEnd = 1.0f;
    public float curveSize = 1.0f;

    public Shader dofShader;
    Material dofMaterial;

    // The smallest positive float.
    const float Epsilon = 1.401298E-45f;
    const float BaseTexel = 1.0f / 512.0f;

    void CreateMaterials()
    {
        dofMaterial = CreateEffectMaterial(dofShader, dofMaterial);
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

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        CreateMaterials();
        if (PassThroughWithout(source, destination, dofMaterial))
            return;
        float aspect = (source.width * 1.0f) / (source.height * 1.0f);
        if (divider < 1)
            divider = 1;
        if (divider > 4)
            divider = 4;
        if (blurIterations < 1)
            blurIterations = 0;
        if (blurIterations > 4)
            blurIterations = 4;

        Camera view = camera;
        Vector3 plane = view.transform.position + view.transform.forward * planeDistance;
        focalPoint01 = view.WorldToViewportPoint(plane).z / view.farClipPlane;
        curveStart = Mathf.Min(focalPoint01 - Epsilon, 0.0f);
        curveEnd = Mathf.Max(focalPoint01 + Epsilon, 1.0f);
        curveSize = bandScale * focalPoint01;

        RenderTexture front = RenderTexture.GetTemporary(source.width, source.height, 0);
        RenderTexture frontBlurred = RenderTexture.GetTemporary(source.width, source.height, 0);
        RenderTexture low = RenderTexture.GetTemporary(source.width / divider, source.height / divider, 0);
        RenderTexture low2 = RenderTexture.GetTemporary(source.width / divider, source.height / divider, 0);
        // No pass reads the texture it draws into: the layer property names
        // the sharp foreground only once it is drawn, the blurred one while
        // the background goes into front, and without a front layer a
        // cleared texture of its own.
        RenderTexture layer = null;
        try
        {
            dofMaterial.SetVector(DepthEffectPropertyNames.CurveParams,
                                  new Vector4(curveStart, focalPoint01, curveEnd, curveSize));
            dofMaterial.SetTexture(DepthEffectPropertyNames.LayerTex, null);
            dofMaterial.SetTexture(DepthEffectPropertyNames.LowBackground, null);
            if (frontLayer)
            {
                Graphics.Blit(source, front, dofMaterial, 0);
                dofMaterial.SetTexture(DepthEffectPropertyNames.LayerTex, front);
                Graphics.Blit(front, low);
                for (int i = 0; i < frontBlurRounds; i++)
                {
                    dofMaterial.SetVector(EffectPropertyNames.Offsets,
                                          new Vector4(0.0f, blurSpread * 0.75f * BaseTexel, 0.0f, 0.0f));
                    Graphics.Blit(low, low2, dofMaterial, 3);
                    dofMaterial.SetVector(EffectPropertyNames.Offsets,
                                          new Vector4(blurSpread * 0.75f / aspect * BaseTexel, 0.0f, 0.0f, 0.0f));
                    Graphics.Blit(low2, low, dofMaterial, 3);
                }
                Graphics.Blit(low, frontBlurred, dofMaterial, 7);
                dofMaterial.SetTexture(DepthEffectPropertyNames.LayerTex, frontBlurred);
            }
            else
            {
                layer = RenderTexture.GetTemporary(source.width, source.height, 0);
                RenderTexture.active = layer;
                GL.Clear(false, true, Color.black);
                dofMaterial.SetTexture(DepthEffectPropertyNames.LayerTex, layer);
            }

            Graphics.Blit(source, front, dofMaterial, 5);
            dofMaterial.SetTexture(DepthEffectPropertyNames.LayerTex, front);
            Graphics.Blit(source, low2);
            for (int i = 0; i < blurIterations; i++)
            {
                dofMaterial.SetVector(EffectPropertyNames.Offsets, new Vector4(0.0f, blurSpread * BaseTexel, 0.0f, 0.0f));
                Graphics.Blit(low2, low, dofMaterial, 6);
                dofMaterial.SetVector(EffectPropertyNames.Offsets,
                                      new Vector4(blurSpread / aspect * BaseTexel, 0.0f, 0.0f, 0.0f));
                Graphics.Blit(low, low2, dofMaterial, 6);
            }

            dofMaterial.SetTexture(DepthEffectPropertyNames.LowBackground, low2);
            Graphics.Blit(source, destination, dofMaterial, showFocus ? 4 : 1);
        }
        finally
        {
            RenderTexture.ReleaseTemporary(front);
            RenderTexture.ReleaseTemporary(frontBlurred);
            RenderTexture.ReleaseTemporary(low);
            RenderTexture.ReleaseTemporary(low2);
            if (layer != null)
                RenderTexture.ReleaseTemporary(layer);
        }
    }
}
