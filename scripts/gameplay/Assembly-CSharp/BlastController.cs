using VeltoEngine;

// The explosion: supplies the shared default materials, finds the parts on
// its object and adds the missing standard ones, scales every driven part to
// the explosion's size, colour, duration and detail, makes them explode and
// destroys its object once the lifetime has passed.
public class BlastController : MonoBehaviour
{
    public static readonly float ReferenceSize = 30.0f;
    public static readonly float ReferenceDuration = 3.0f;
    public static readonly Color DefaultColor = new Color(1.0f, 0.423f, 0.0f, 0.5f);

    // Shared by every controller of the run; rebuilt only once destroyed.
    private static Material s_BurstMaterialA;
    private static Material s_BurstMaterialB;
    private static Material s_CloudMaterialA;
    private static Material s_CloudMaterialB;
    private static Material s_PlumeMaterial;
    private static Material s_FalloutMaterial;
    private static Material s_HazeMaterial;
    private static Material s_DistortionMaterial;

    public Material burstMaterialA;
    public Material burstMaterialB;
    public Material cloudMaterialA;
    public Material cloudMaterialB;
    public Material plumeMaterial;
    public Material falloutMaterial;
    public Material hazeMaterial;
    public Material distortionMaterial;
    // Every part on the object, in component order.
    public BlastPart[] parts;
    public BlastTripleCloud tripleCloud;
    public BlastRing ring;
    public BlastFallout fallout;
    public BlastPlume plume;
    public BlastHaze haze;
    public BlastFlash flash;
    public BlastPush push;
    public BlastDistortion distortion;
    // Parts scale by size / ReferenceSize.
    public float size = 10.0f;
    // Its alpha is the strength of the tint.
    public Color color = DefaultColor;
    public bool explodeOnStart = true;
    // Parts scale their times by duration / ReferenceDuration.
    public float duration = ReferenceDuration;
    public float detail = 1.0f;
    public float upwardBias = 0.0f;
    // Seconds from the explosion until the object is destroyed; 0 or less: never.
    public float lifetime = 7.0f;
    public bool useWorldSpace = true;
    public Vector3 extraForce = Vector3.zero;
    public bool addTripleCloud = true;
    public bool addFallout = true;
    public bool addPlume = true;
    public bool addRing = true;
    public bool addHaze = true;
    public bool addFlash = true;
    public bool addPush = true;
    public bool addDistortion = false;
    // Game time of the last explosion.
    public float explodeTime = 1000.0f;
    public bool firstApply = true;

    private void Awake()
    {
        FillDefaultMaterials();
        parts = FindParts();
        for (int i = 0; i < parts.Length; i++)
            StoreTypedPart(parts[i]);

        if ((tripleCloud == null) && addTripleCloud)
        {
            tripleCloud = (BlastTripleCloud)gameObject.AddComponent(ExplosionNames.TripleCloud);
            tripleCloud.ResetDefaults();
        }
        if ((ring == null) && addRing)
        {
            ring = (BlastRing)gameObject.AddComponent(ExplosionNames.Ring);
            ring.ResetDefaults();
        }
        if ((fallout == null) && addFallout)
        {
            fallout = (BlastFallout)gameObject.AddComponent(ExplosionNames.Fallout);
            fallout.ResetDefaults();
        }
        if ((plume == null) && addPlume)
        {
            plume = (BlastPlume)gameObject.AddComponent(ExplosionNames.Plume);
            plume.ResetDefaults();
        }
        if ((haze == null) && addHaze)
        {
            haze = (BlastHaze)gameObject.AddComponent(ExplosionNames.Haze);
            haze.ResetDefaults();
        }
        if ((flash == null) && addFlash)
        {
            flash = (BlastFlash)gameObject.AddComponent(ExplosionNames.Flash);
            flash.ResetDefaults();
        }
        if ((push == null) && addPush)
        {
            push = (BlastPush)gameObject.AddComponent(ExplosionNames.Push);
            push.ResetDefaults();
        }
        if ((distortion == null) && addDistortion && SystemInfo.supportsImageEffects)
        {
            distortion = (BlastDistortion)gameObject.AddComponent(ExplosionNames.Distortion);
            distortion.duration = distortion.defaultDuration;
        }
        parts = FindParts();
    }

    private void Start()
    {
        if (explodeOnStart)
        {
            ApplySettings();
            Explode();
        }
    }

    private void Update()
    {
        if ((lifetime > 0.0f) && (Time.time >= explodeTime + lifetime))
            Destroy(gameObject);
    }

    public void Explode()
    {
        explodeTime = Time.time;
        for (int i = 0; i < parts.Length; i++)
        {
            ApplySettings();
            parts[i].Explode();
        }
    }

    // Prepares the parts once, then derives every driven part's working
    // values from its base copy and this controller's fields; running it again
    // gives the same values.
    public void ApplySettings()
    {
        if (firstApply)
        {
            for (int i = 0; i < parts.Length; i++)
            {
                parts[i].Prepare();
                parts[i].StoreBaseValues();
            }
            firstApply = false;
        }
        float s = size / ReferenceSize;
        for (int i = 0; i < parts.Length; i++)
        {
            BlastPart part = parts[i];
            if (!part.driven)
                continue;
            part.size = part.baseSize * s;
            part.timeScale = duration / ReferenceDuration;
            part.detail = part.baseDetail * detail;
            part.force = part.baseForce * s + extraForce * s;
            part.velocity = part.baseVelocity * s + extraForce * s;
            part.color = Color.Lerp(part.baseColor, color, color.a);
        }
    }

    public void FillDefaultMaterials()
    {
        if (burstMaterialA == null)
            burstMaterialA = GetDefaultBurstMaterialA();
        if (burstMaterialB == null)
            burstMaterialB = GetDefaultBurstMaterialB();
        if (cloudMaterialA == null)
            cloudMaterialA = GetDefaultCloudMaterialA();
        if (cloudMaterialB == null)
            cloudMaterialB = GetDefaultCloudMaterialB();
        if (plumeMaterial == null)
            plumeMaterial = GetDefaultPlumeMaterial();
        if (falloutMaterial == null)
            falloutMaterial = GetDefaultFalloutMaterial();
        if (hazeMaterial == null)
            hazeMaterial = GetDefaultHazeMaterial();
        if (distortionMaterial == null)
            distortionMaterial = GetDefaultDistortionMaterial();
    }

    public void RestoreDefaults()
    {
        size = 10.0f;
        color = DefaultColor;
        duration = ReferenceDuration;
        FillDefaultMaterials();
    }

    public static Material GetDefaultBurstMaterialA()
    {
        return DefaultMaterial(ref s_BurstMaterialA, ExplosionNames.ParticleShaderA, ExplosionNames.BurstMaterialA,
            ResourcePaths.ExplosionBurst, Color.white, SheetRegion.Left);
    }

    public static Material GetDefaultBurstMaterialB()
    {
        return DefaultMaterial(ref s_BurstMaterialB, ExplosionNames.ParticleShaderA, ExplosionNames.BurstMaterialB,
            ResourcePaths.ExplosionBurst, Color.white, SheetRegion.Right);
    }

    public static Material GetDefaultCloudMaterialA()
    {
        return DefaultMaterial(ref s_CloudMaterialA, ExplosionNames.ParticleShaderB, ExplosionNames.CloudMaterialA,
            ResourcePaths.ExplosionSmoke, Color.white, SheetRegion.Left);
    }

    public static Material GetDefaultCloudMaterialB()
    {
        return DefaultMaterial(ref s_CloudMaterialB, ExplosionNames.ParticleShaderB, ExplosionNames.CloudMaterialB,
            ResourcePaths.ExplosionSmoke, Color.white, SheetRegion.Right);
    }

    public static Material GetDefaultPlumeMaterial()
    {
        return DefaultMaterial(ref s_PlumeMaterial, ExplosionNames.ParticleShaderA, ExplosionNames.PlumeMaterial,
            ResourcePaths.ExplosionPlume, new Color(0.1f, 0.1f, 0.1f, 1.0f), SheetRegion.Whole);
    }

    public static Material GetDefaultFalloutMaterial()
    {
        return DefaultMaterial(ref s_FalloutMaterial, ExplosionNames.ParticleShaderA, ExplosionNames.FalloutMaterial,
            ResourcePaths.ExplosionFallout, Color.white, SheetRegion.Whole);
    }

    public static Material GetDefaultHazeMaterial()
    {
        return DefaultMaterial(ref s_HazeMaterial, ExplosionNames.ParticleShaderA, ExplosionNames.HazeMaterial,
            ResourcePaths.ExplosionHaze, Color.white, SheetRegion.Whole);
    }

    // Null without image effects, and then nothing is built.
    public static Material GetDefaultDistortionMaterial()
    {
        if (!SystemInfo.supportsImageEffects)
            return null;
        if (s_DistortionMaterial != null)
            return s_DistortionMaterial;
        Material material = new Material(Shader.Find(ExplosionNames.DistortionShader));
        s_DistortionMaterial = material;
        material.name = ExplosionNames.DistortionMaterial;
        Texture texture = Resources.Load(ResourcePaths.ExplosionDistortion) as Texture;
        material.SetTexture(ExplosionNames.DistortionTextureProperty, texture);
        return material;
    }

    // Which part of its texture a default material shows: sheets hold two
    // images side by side.
    private enum SheetRegion
    {
        Whole,
        Left,
        Right
    }

    private static Material DefaultMaterial(ref Material cache, string shaderName, string materialName,
        string texturePath, Color tint, SheetRegion region)
    {
        if (cache != null)
            return cache;
        Material material = new Material(Shader.Find(shaderName));
        cache = material;
        material.name = materialName;
        Texture texture = Resources.Load(texturePath) as Texture;
        material.SetColor(ExplosionNames.TintProperty, tint);
        material.texture = texture;
        if (region != SheetRegion.Whole)
        {
            material.textureScale = new Vector2(0.5f, 1.0f);
            material.textureOffset = new Vector2(region == SheetRegion.Right ? 0.5f : 0.0f, 0.0f);
        }
        return material;
    }

    private BlastPart[] FindParts()
    {
        Component[] found = GetComponents(typeof(BlastPart));
        BlastPart[] result = new BlastPart[found.Length];
        for (int i = 0; i < found.Length; i++)
            result[i] = (BlastPart)found[i];
        return result;
    }

    // A later part of a kind replaces an earlier one.
    private void StoreTypedPart(BlastPart part)
    {
        if (part is BlastTripleCloud)
            tripleCloud = (BlastTripleCloud)part;
        else if (part is BlastRing)
            ring = (BlastRing)part;
        else if (part is BlastFallout)
            fallout = (BlastFallout)part;
        else if (part is BlastPlume)
            plume = (BlastPlume)part;
        else if (part is BlastHaze)
            haze = (BlastHaze)part;
        else if (part is BlastFlash)
            flash = (BlastFlash)part;
        else if (part is BlastPush)
            push = (BlastPush)part;
        else if (part is BlastDistortion)
            distortion = (BlastDistortion)part;
    }
}
