using VeltoEngine;

// Light shafts radiating from the screen position of a light object: a mask
// of the sky (from the depth texture, or from a skybox render) at reduced
// size, blurred radially from the light in growing steps, tinted and blended
// over the picture.
public class RadialShaftsEffect : ScreenEffectCore
{
    public Transform lightTransform;
    public int workSize = 1;
    public int compositeMode = 0;
    public int radialRounds = 2;
    public Color shaftColor = new Color(1.0f, 1.0f, 1.0f, 1.0f);
    public float radialRadius = 2.5f;
    public float shaftStrength = 1.15f;
    public float skyAlphaWeight = 0.75f;
    public float radiusLimit = 0.75f;
    public bool maskFromDepth = true;

    public Shader shaftsShader;
    Material shaftsMaterial;
    public Shader clearShader;
    Material clearMaterial;

    // One step of the radial blur in units of the picture: 1/768.
    const float StepScale = 0.0013020834f;

    void CreateMaterials()
    {
        shaftsMaterial = CreateEffectMaterial(shaftsShader, shaftsMaterial);
        clearMaterial = CreateEffectMaterial(clearShader, clearMaterial);
    }

    void Start()
    {
        CreateMaterials();
        VerifyDeviceSupport(maskFromDepth);
        if (maskFromDepth)
            camera.depthTextureMode |= DepthTextureMode.Depth;
    }

    // The work textures' divider of the picture size.
    public static float WorkDivider(int workSize)
    {
        if (workSize == 1)
            return 2.0f;
        if (workSize == 2)
            return 1.0f;
        return 4.0f;
    }

    // The shafts' tint: none for a light behind the camera (v.z < 0).
    public static Vector4 ShaftTint(Vector3 lightViewport, Color color, float strength)
    {
        if (lightViewport.z < 0.0f)
            return Vector4.zero;
        return new Vector4(color.r, color.g, color.b, color.a) * strength;
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        CreateMaterials();
        if (PassThroughWithout(source, destination, shaftsMaterial, clearMaterial))
            return;
        if (maskFromDepth)
            camera.depthTextureMode |= DepthTextureMode.Depth;

        float divider = WorkDivider(workSize);
        Vector3 v = new Vector3(0.5f, 0.5f, 0.0f);
        if (lightTransform)
            v = camera.WorldToViewportPoint(lightTransform.position);
        int width = (int)(source.width / divider);
        int height = (int)(source.height / divider);
        RenderTexture blurred = RenderTexture.GetTemporary(width, height, 0);
        RenderTexture mask = RenderTexture.GetTemporary(width, height, 0);
        try
        {
            // Last frame's textures are back in the pool: none may be read
            // while it is drawn into.
            shaftsMaterial.SetTexture(EffectPropertyNames.ColorBuffer, null);
            shaftsMaterial.SetTexture(DepthEffectPropertyNames.SkyboxTex, null);
            Vector4 lightPosition = new Vector4(v.x, v.y, v.z, radiusLimit);
            shaftsMaterial.SetVector(DepthEffectPropertyNames.BlurRadius, new Vector4(1.0f, 1.0f, 0.0f, 0.0f) * radialRadius);
            shaftsMaterial.SetVector(DepthEffectPropertyNames.LightPosition, lightPosition);
            shaftsMaterial.SetFloat(DepthEffectPropertyNames.NoSkyMask, 1.0f - skyAlphaWeight);

            if (maskFromDepth)
            {
                Graphics.Blit(source, mask, shaftsMaterial, 2);
            }
            else
            {
                RenderTexture sky = RenderTexture.GetTemporary(source.width, source.height, 0);
                try
                {
                    RenderTexture.active = sky;
                    GL.ClearWithSkybox(false, camera);
                    shaftsMaterial.SetTexture(DepthEffectPropertyNames.SkyboxTex, sky);
                    Graphics.Blit(source, mask, shaftsMaterial, 3);
                }
                finally
                {
                    RenderTexture.ReleaseTemporary(sky);
                }
            }
            PaintFrame(mask, clearMaterial);

            if (radialRounds < 1)
                radialRounds = 1;
            if (radialRounds > 4)
                radialRounds = 4;
            float ofs = radialRadius * StepScale;
            shaftsMaterial.SetVector(DepthEffectPropertyNames.BlurRadius, new Vector4(ofs, ofs, 0.0f, 0.0f));
            shaftsMaterial.SetVector(DepthEffectPropertyNames.LightPosition, lightPosition);
            for (int it = 0; it < radialRounds; it++)
            {
                Graphics.Blit(mask, blurred, shaftsMaterial, 1);
                ofs = radialRadius * ((it * 2.0f + 1.0f) * 6.0f) / 768.0f;
                shaftsMaterial.SetVector(DepthEffectPropertyNames.BlurRadius, new Vector4(ofs, ofs, 0.0f, 0.0f));
                Graphics.Blit(blurred, mask, shaftsMaterial, 1);
                ofs = radialRadius * ((it * 2.0f + 2.0f) * 6.0f) / 768.0f;
                shaftsMaterial.SetVector(DepthEffectPropertyNames.BlurRadius, new Vector4(ofs, ofs, 0.0f, 0.0f));
            }

            shaftsMaterial.SetVector(DepthEffectPropertyNames.ShaftColor, ShaftTint(v, shaftColor, shaftStrength));
            shaftsMaterial.SetTexture(EffectPropertyNames.ColorBuffer, mask);
            Graphics.Blit(source, destination, shaftsMaterial, compositeMode == 0 ? 0 : 4);
        }
        finally
        {
            RenderTexture.ReleaseTemporary(mask);
            RenderTexture.ReleaseTemporary(blurred);
        }
    }
}
