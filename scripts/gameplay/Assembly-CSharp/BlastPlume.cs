using VeltoEngine;

// One child particle that grows very fast for about a quarter of a second.
public class BlastPlume : BlastPart
{
    public GameObject child;
    public BlastEmitter childEmitter;
    public Material material;
    public float defaultSize = 1.0f;
    public float defaultDuration = 0.25f;
    public Vector3 defaultVelocity = Vector3.zero;
    public Color defaultColor = Color.white;
    // Passed to the child's renderer.
    public int renderMode = 0;

    public override void Prepare()
    {
        BlastController controller = GetController();
        if (material == null)
            material = controller.plumeMaterial;
        childEmitter = BlastChildren.CreateAtOffset(this, ExplosionNames.PlumeChild, material, true);
        child = childEmitter.gameObject;
        childEmitter.animateSize = false;
        childEmitter.useWorldSpace = controller.useWorldSpace;
    }

    public void ResetDefaults()
    {
        material = GetController().plumeMaterial;
        BlastChildren.Reset(this, defaultSize, defaultDuration, defaultColor);
        velocity = defaultVelocity;
    }

    // No detail threshold: the plume always fires.
    public override void Explode()
    {
        if (!isOn)
            return;
        BlastChildren.Place(childEmitter, this);
        BlastEmitter e = childEmitter;
        BlastChildren.CopyDelays(this, e);
        e.color = color;
        e.duration = duration;
        e.durationVariation = duration * 0.1f;
        e.count = 1.0f;
        e.detail = 1.0f;
        e.sizeMin = 25.0f;
        e.sizeVariation = 0.0f;
        e.velocity = Vector3.zero;
        e.radiusScale = 0.0f;
        e.size = size;
        e.sizeGrow = 202.0f;
        e.renderMode = renderMode;
        e.Explode();
    }
}
