using VeltoEngine;

// One very large, still, reddish child particle that fades out.
public class BlastHaze : BlastPart
{
    public GameObject child;
    public BlastEmitter childEmitter;
    public Material material;
    public float defaultSize = 1.0f;
    public float defaultDuration = 3.0f;
    public Vector3 defaultVelocity = Vector3.zero;
    public Color defaultColor = new Color(0.0f, 0.0f, 0.0f, 1.0f);

    public override void Prepare()
    {
        BlastController controller = GetController();
        if (material == null)
            material = controller.hazeMaterial;
        childEmitter = BlastChildren.CreateAtOffset(this, ExplosionNames.HazeChild, material, false);
        child = childEmitter.gameObject;
        childEmitter.animateSize = false;
        childEmitter.useCustomColors = true;
        childEmitter.useWorldSpace = controller.useWorldSpace;
    }

    public void ResetDefaults()
    {
        material = GetController().hazeMaterial;
        BlastChildren.Reset(this, defaultSize, defaultDuration, defaultColor);
        velocity = defaultVelocity;
    }

    public override void Explode()
    {
        if (detail < minDetail)
            return;
        if (!isOn)
            return;
        BlastChildren.Place(childEmitter, this);
        BlastEmitter e = childEmitter;
        BlastChildren.CopyDelays(this, e);
        e.color = color;
        e.duration = duration;
        e.timeScale = timeScale;
        e.count = 1.0f;
        e.sizeMin = 65.0f;
        e.sizeVariation = 0.0f;
        e.velocity = Vector3.zero;
        e.radiusScale = 0.0f;
        e.size = size;
        e.sizeGrow = 0.0f;
        e.customColors = new Color[] {
            BlastChildren.WithAlpha(BlastChildren.Blend(color, new Color(0.5f, 0.1f, 0.1f, 1.0f), 0.5f), 0.9f),
            BlastChildren.WithAlpha(BlastChildren.Blend(color, new Color(0.6f, 0.3f, 0.3f, 1.0f), 0.5f), 0.8f),
            BlastChildren.WithAlpha(BlastChildren.Blend(color, new Color(0.7f, 0.3f, 0.3f, 1.0f), 0.5f), 0.5f),
            BlastChildren.WithAlpha(BlastChildren.Blend(color, new Color(0.4f, 0.3f, 0.4f, 1.0f), 0.5f), 0.2f),
            new Color(0.1f, 0.1f, 0.4f, 0.0f)
        };
        e.Explode();
    }
}
