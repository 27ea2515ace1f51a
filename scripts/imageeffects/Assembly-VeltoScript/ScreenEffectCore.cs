using VeltoEngine;

// Base of the camera image effects of this module: device-support checks that
// switch an effect off, the effect's private materials made from the shaders
// the scene assigns, reports of missing or unsupported shaders and a one-texel
// frame painted around a render texture. No state of its own.
//
// An effect's CreateMaterials calls CreateEffectMaterial once per (shader,
// material) pair and keeps each result; Start calls CreateMaterials and then
// VerifyDeviceSupport; OnRenderImage calls CreateMaterials again, then
// PassThroughWithout with its materials, and returns every temporary it
// borrows in a finally block.
public class ScreenEffectCore : MonoBehaviour
{
    // Paints a one-texel frame around target with every pass of material.
    public virtual void PaintFrame(RenderTexture target, Material material)
    {
        EffectQuads.PaintFrame(target, material);
    }

    // Logs that this effect cannot run here and switches it off.
    public virtual void ReportUnsupported()
    {
        Debug.LogError("The image effect " + ToString() + " is not supported on this device or with these settings: it is switched off.");
        enabled = false;
    }

    // Logs a report on shader and this effect; an unsupported shader also
    // switches the effect off. Always false.
    public virtual bool ReportShader(Shader shader)
    {
        Debug.Log("The shader " + shader.ToString() + " of the image effect " + ToString() + " was checked.");
        if (!shader.isSupported)
            ReportUnsupported();
        return false;
    }

    // False, and the effect switched off, when the device has no image
    // effects or render textures, or no depth render textures when
    // needsDepth.
    public virtual bool VerifyDeviceSupport(bool needsDepth)
    {
        if (!SystemInfo.supportsImageEffects || !SystemInfo.supportsRenderTextures)
        {
            ReportUnsupported();
            return false;
        }
        if (needsDepth && !SystemInfo.SupportsRenderTextureFormat(RenderTextureFormat.Depth))
        {
            ReportUnsupported();
            return false;
        }
        return true;
    }

    public virtual bool VerifyDeviceSupport()
    {
        return VerifyDeviceSupport(false);
    }

    // As CreateEffectMaterial, but a missing shader only logs and leaves the
    // effect on, and an unsupported shader gives null quietly.
    public virtual Material CreateEffectMaterialQuietly(Shader shader, Material material)
    {
        if (material && material.shader == shader)
            return material;
        Material made = null;
        if (shader == null)
            Debug.Log("An image effect shader is missing on " + ToString() + ".");
        else if (shader.isSupported)
            made = NewEffectMaterial(shader);
        DestroyReplaced(material, made);
        return made;
    }

    // The material for shader: material itself while it still uses shader,
    // else a new one (hide flags 4). A missing or unsupported shader reports
    // it, switches the effect off and gives null. A replaced material is
    // destroyed.
    public virtual Material CreateEffectMaterial(Shader shader, Material material)
    {
        if (material && material.shader == shader)
            return material;
        Material made = null;
        if (!shader)
        {
            Debug.Log("An image effect shader is missing: switching off " + ToString() + ".");
            enabled = false;
        }
        else if (!shader.isSupported)
        {
            ReportUnsupported();
            Debug.LogError("The shader " + shader.ToString() + " of the image effect " + ToString() + " is not supported on this device.");
        }
        else
        {
            made = NewEffectMaterial(shader);
        }
        DestroyReplaced(material, made);
        return made;
    }

    // In OnRenderImage after CreateMaterials: when any of the materials could
    // not be made (the effect has switched itself off), copies source to
    // destination so that the frame still arrives, and answers true: the
    // effect then returns before it borrows anything.
    protected bool PassThroughWithout(RenderTexture source, RenderTexture destination, params Material[] materials)
    {
        for (int i = 0; i < materials.Length; i++)
        {
            if (materials[i] == null)
            {
                Graphics.Blit(source, destination);
                return true;
            }
        }
        return false;
    }

    // In OnRenderImage before borrowing: when the picture is too small for
    // its size divided by divider to keep a texel in each direction (no
    // temporary texture could be had), copies source to destination so that
    // the frame still arrives, and answers true.
    protected bool PassThroughWhenSmallerThan(RenderTexture source, RenderTexture destination, int divider)
    {
        if (source.width / divider >= 1 && source.height / divider >= 1)
            return false;
        Graphics.Blit(source, destination);
        return true;
    }

    // rounds rounds of a separable blur of target through every pass of
    // blur: vertically into scratch, then horizontally back into target.
    protected static void BlurRounds(Material blur, RenderTexture target, RenderTexture scratch, int rounds,
                                     Vector4 vertical, Vector4 horizontal)
    {
        for (int i = 0; i < rounds; i++)
        {
            blur.SetVector(EffectPropertyNames.Offsets, vertical);
            Graphics.Blit(target, scratch, blur);
            blur.SetVector(EffectPropertyNames.Offsets, horizontal);
            Graphics.Blit(scratch, target, blur);
        }
    }

    static Material NewEffectMaterial(Shader shader)
    {
        Material made = new Material(shader);
        made.hideFlags = HideFlags.DontSave;
        if (!made)
            return null;
        return made;
    }

    static void DestroyReplaced(Material old, Material made)
    {
        if (old && old != made)
            DestroyImmediate(old);
    }
}
