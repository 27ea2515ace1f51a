using VeltoEngine;

// Many grey particles thrown out in a flat disc and rising: one child burst.
// Only scenes place it; the controller never adds it.
public class BlastCoreCloud : BlastPart
{
    public GameObject child;
    public BlastEmitter childEmitter;
    public Material material;
    public float defaultSize = 1.0f;
    public float defaultDuration = 5.0f;
    public Vector3 defaultVelocity = new Vector3(155.0f, 5.0f, 155.0f);
    public Color defaultColor = Color.white;
    public Vector3 defaultForce = new Vector3(0.162f, 2.56f, 0.0f);

    public override void Prepare()
    {
        if (material == null)
            material = GetController().cloudMaterialB;
        childEmitter = BlastChildren.CreateAtOffset(this, ExplosionNames.CoreCloudChild, material, false);
        child = childEmitter.gameObject;
        childEmitter.useCustomColors = true;
    }

    public void ResetDefaults()
    {
        material = GetController().cloudMaterialB;
        BlastChildren.Reset(this, defaultSize, defaultDuration, defaultColor);
        velocity = defaultVelocity;
        force = defaultForce;
    }

    public override void Explode()
    {
        if (!isOn)
            return;
        BlastChildren.Place(childEmitter, this);
        BlastEmitter e = childEmitter;
        BlastChildren.CopyDelays(this, e);
        e.color = color;
        e.duration = duration;
        e.durationVariation = duration / 4.0f;
        e.count = (int)(detail * 50.0f);
        e.sizeMin = 10.0f;
        e.sizeVariation = 2.0f;
        e.velocity = velocity;
        e.radiusScale = 3.0f;
        e.size = size;
        e.force = force;
        Color grey = new Color(0.2f, 0.2f, 0.2f, 0.6f);
        e.customColors = new Color[] {
            BlastChildren.Blend(color, grey, 0.5f),
            new Color(0.2f, 0.2f, 0.2f, 0.5f),
            new Color(0.2f, 0.2f, 0.2f, 0.5f),
            new Color(0.2f, 0.2f, 0.2f, 0.3f),
            new Color(0.2f, 0.2f, 0.2f, 0.0f)
        };
        e.Explode();
    }
}
