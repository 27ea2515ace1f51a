using VeltoEngine;

// Bends the picture outwards from its centre, by a horizontal and a vertical
// strength corrected for the picture's aspect.
public class AspectStrengthEffect : ScreenEffectCore
{
    public float amountX = 0.05f;
    public float amountY = 0.05f;

    public Shader warpShader;
    Material warpMaterial;

    void CreateMaterials()
    {
        warpMaterial = CreateEffectMaterial(warpShader, warpMaterial);
    }

    void Start()
    {
        CreateMaterials();
        VerifyDeviceSupport(false);
    }

    // (x, y, x, y) with x = amountX * aspect * 0.15625, y = amountY * 0.15625.
    public static Vector4 Strength(float amountX, float amountY, int width, int height)
    {
        float aspect = (width * 1.0f) / (height * 1.0f);
        float x = amountX * aspect * 0.15625f;
        float y = amountY * 0.15625f;
        return new Vector4(x, y, x, y);
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        CreateMaterials();
        if (PassThroughWithout(source, destination, warpMaterial))
            return;
        warpMaterial.SetVector(EffectPropertyNames.AdditiveIntensity,
                               Strength(amountX, amountY, source.width, source.height));
        Graphics.Blit(source, destination, warpMaterial);
    }
}
