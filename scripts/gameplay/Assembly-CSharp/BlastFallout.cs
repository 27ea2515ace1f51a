using VeltoEngine;

// Many small particles falling under a third of the gravity: one child burst.
public class BlastFallout : BlastPart
{
    // |ln b| is kept at least this large (with its sign), so an upward bias
    // at or near 1 cannot blow the horizontal extents up (at most tenfold).
    public const float LogFloor = 0.1f;

    public GameObject child;
    public BlastEmitter childEmitter;
    public Material material;
    public float defaultSize = 1.0f;
    public float defaultDuration = 4.0f;
    public Vector3 defaultVelocity = new Vector3(155.0f, 155.0f, 155.0f);
    public Color defaultColor = Color.white;
    // The gravity when the component is made.
    public Vector3 defaultForce = Physics.gravity;
    // Working value: duration * timeScale; the fallout applies the time scale itself.
    public float scaledDuration;

    public override void Prepare()
    {
        BlastController controller = GetController();
        if (material == null)
            material = controller.falloutMaterial;
        childEmitter = BlastChildren.CreateAtOffset(this, ExplosionNames.FalloutChild, material, true);
        child = childEmitter.gameObject;
        childEmitter.force = Physics.gravity / 3.0f;
        childEmitter.useCustomColors = false;
        childEmitter.useWorldSpace = controller.useWorldSpace;
        childEmitter.upwardBias = controller.upwardBias;
    }

    public void ResetDefaults()
    {
        material = GetController().falloutMaterial;
        BlastChildren.Reset(this, defaultSize, defaultDuration, defaultColor);
        velocity = defaultVelocity;
        force = defaultForce;
    }

    // The child stays where it was made; the part's own force is not passed on.
    public override void Explode()
    {
        if (!isOn)
            return;
        BlastEmitter e = childEmitter;
        scaledDuration = duration * timeScale;
        BlastChildren.CopyDelays(this, e);
        e.color = color;
        e.duration = scaledDuration / 4.0f;
        e.durationVariation = scaledDuration;
        e.count = (int)(detail * 50.0f);
        e.sizeMin = 0.5f;
        e.sizeVariation = 0.25f;
        e.velocity = BiasedVelocity(velocity, e.upwardBias);
        e.radiusScale = 0.0f;
        e.size = size;
        e.Explode();
    }

    // With a bias b above 0 the horizontal extents are divided by ln b and the
    // vertical one multiplied by it.
    public static Vector3 BiasedVelocity(Vector3 velocity, float bias)
    {
        if (bias <= 0.0f)
            return velocity;
        float ln = Mathf.Log(bias);
        if (Mathf.Abs(ln) < LogFloor)
            ln = Mathf.Sign(ln) * LogFloor;
        return new Vector3(velocity.x / ln, velocity.y * ln, velocity.z / ln);
    }
}
