using VeltoEngine;

// Base of this module's camera image effects: the effect's shader, a check at
// Start that the device can run it (the effect switches itself off quietly
// when not), a material made from the shader on first use and destroyed when
// the effect is disabled.
public class PostPassBase : MonoBehaviour
{
    public Shader shader;

    Material cachedMaterial;

    protected virtual void Start()
    {
        if (!SystemInfo.supportsImageEffects)
        {
            enabled = false;
            return;
        }
        if (!shader || !shader.isSupported)
            enabled = false;
    }

    // The effect's material (hide flags 13), made again when missing or destroyed.
    protected Material material
    {
        get
        {
            if (cachedMaterial == null)
            {
                cachedMaterial = new Material(shader);
                cachedMaterial.hideFlags = HideFlags.HideAndDontSave;
            }
            return cachedMaterial;
        }
    }

    protected virtual void OnDisable()
    {
        if (cachedMaterial)
            DestroyImmediate(cachedMaterial);
    }
}
