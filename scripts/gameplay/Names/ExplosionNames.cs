// The texts the explosion effect's scripts share with the game's data: the
// class names its controller adds by name, the name parts look their
// controller up by, the names of the objects it makes, its message, and the
// names of its shaders (the game bundle's shader lines) and their
// properties. A test that loads the game bundle holds them to the bundle and
// the game's script module.
public static class ExplosionNames
{
    // Parts the controller adds when an explosion has none of their kind.
    public const string Controller = "BlastController";
    public const string Emitter = "BlastEmitter";
    public const string TripleCloud = "BlastTripleCloud";
    public const string Ring = "BlastRing";
    public const string Fallout = "BlastFallout";
    public const string Plume = "BlastPlume";
    public const string Haze = "BlastHaze";
    public const string Flash = "BlastFlash";
    public const string Push = "BlastPush";
    public const string Distortion = "BlastDistortion";

    // The engine's particle components each burst emitter adds to its object.
    public const string EngineEmitter = "EllipsoidParticleEmitter";
    public const string EngineRenderer = "ParticleRenderer";
    public const string EngineAnimator = "ParticleAnimator";

    // The engine appends it to the name of every instantiated copy.
    public const string CopySuffix = "(Clone)";
    // The child holding the flash's light: named like the light's class.
    public const string LightChild = "Light";
    // Sent from the explosion's object once for every object it pushes.
    public const string PushMessage = "OnBlastPush";

    // Additive bursts and plume, blended smoke, and the refracting plane.
    public const string ParticleShaderA = "Game/Explosion Additive";
    public const string ParticleShaderB = "Game/Explosion Smoke";
    public const string DistortionShader = "Game/Explosion Distortion";
    public const string TintProperty = "_TintColor";
    public const string DistortionTextureProperty = "_DistortTex";
    public const string StrengthProperty = "_Strength";

    // Names of the shared default materials.
    public const string BurstMaterialA = "Explosion Burst A";
    public const string BurstMaterialB = "Explosion Burst B";
    public const string CloudMaterialA = "Explosion Cloud A";
    public const string CloudMaterialB = "Explosion Cloud B";
    public const string PlumeMaterial = "Explosion Plume";
    public const string FalloutMaterial = "Explosion Fallout";
    public const string HazeMaterial = "Explosion Haze";
    public const string DistortionMaterial = "Explosion Distortion";

    // The particle children of the cloud parts.
    public const string CoreCloudChild = "Core Cloud";
    public const string TripleCloudChildA = "Burst A";
    public const string TripleCloudChildB = "Burst B";
    public const string TripleCloudChildC = "Burst Smoke";
    public const string HazeChild = "Haze";
    public const string PlumeChild = "Plume";
    public const string RingChildA = "Ring A";
    public const string RingChildB = "Ring B";
    public const string FalloutChild = "Fallout";
}
