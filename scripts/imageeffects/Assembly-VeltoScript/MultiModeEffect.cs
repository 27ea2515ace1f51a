using VeltoEngine;

// One of six looks chosen by a mode number, each with a material of its own:
// 0 (or negative) a warm tint, 1 a sharpen, 2 the negative, 3 a line
// pattern, 4 a posterize, 5 a relief in two steps; above 5 a plain copy.
public class MultiModeEffect : ScreenEffectCore
{
    public int mode = 0;
    public bool mode3SecondPass = false;
    public float mode3FirstValue = 0.2f;
    public float mode3SecondValue = 18.0f;
    public bool mode5AltPass = false;

    public Shader mode4Shader;
    Material mode4Material;
    public Shader mode5Shader;
    Material mode5Material;
    public Shader mode3Shader;
    Material mode3Material;
    public Shader mode1Shader;
    Material mode1Material;
    public Shader mode2Shader;
    Material mode2Material;
    public Shader mode0Shader;
    Material mode0Material;

    // The line pattern's strength and count (mode 3).
    const string LineStrength = "_LineStrength";
    const string LineCount = "_LineCount";

    void CreateMaterials()
    {
        mode1Material = CreateEffectMaterial(mode1Shader, mode1Material);
        mode2Material = CreateEffectMaterial(mode2Shader, mode2Material);
        mode0Material = CreateEffectMaterial(mode0Shader, mode0Material);
        mode3Material = CreateEffectMaterial(mode3Shader, mode3Material);
        mode4Material = CreateEffectMaterial(mode4Shader, mode4Material);
        mode5Material = CreateEffectMaterial(mode5Shader, mode5Material);
    }

    void Start()
    {
        CreateMaterials();
        VerifyDeviceSupport(false);
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        CreateMaterials();
        if (PassThroughWithout(source, destination, mode0Material, mode1Material, mode2Material, mode3Material,
                               mode4Material, mode5Material))
            return;
        if (mode <= 0)
        {
            Graphics.Blit(source, destination, mode0Material);
        }
        else if (mode == 1)
        {
            source.anisoLevel = 4;
            Graphics.Blit(source, destination, mode1Material);
            source.anisoLevel = 0;
        }
        else if (mode == 2)
        {
            Graphics.Blit(source, destination, mode2Material);
        }
        else if (mode == 3)
        {
            source.anisoLevel = 0;
            mode3Material.SetFloat(LineStrength, mode3FirstValue);
            mode3Material.SetFloat(LineCount, mode3SecondValue);
            Graphics.Blit(source, destination, mode3Material, mode3SecondPass ? 1 : 0);
        }
        else if (mode == 4)
        {
            Graphics.Blit(source, destination, mode4Material);
        }
        else if (mode == 5)
        {
            source.anisoLevel = 0;
            RenderTexture grey = RenderTexture.GetTemporary(source.width, source.height, 0);
            try
            {
                Graphics.Blit(source, grey, mode5Material, 0);
                Graphics.Blit(grey, destination, mode5Material, mode5AltPass ? 2 : 1);
            }
            finally
            {
                RenderTexture.ReleaseTemporary(grey);
            }
        }
        else
        {
            Graphics.Blit(source, destination);
        }
    }
}
