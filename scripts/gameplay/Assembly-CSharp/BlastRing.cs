using VeltoEngine;

// Two grey, long-lived child bursts turned to the camera.
public class BlastRing : BlastPart
{
    public GameObject childA;
    public BlastEmitter emitterA;
    public Material materialA;
    public GameObject childB;
    public BlastEmitter emitterB;
    public Material materialB;
    public Color defaultColor = new Color(0.5f, 0.5f, 0.5f, 0.5f);
    public bool explodeA = true;
    public bool explodeB = true;

    public override void Prepare()
    {
        BlastController controller = GetController();
        if (materialA == null)
            materialA = controller.cloudMaterialA;
        if (materialB == null)
            materialB = controller.cloudMaterialB;
        emitterA = CreateChild(controller, ExplosionNames.RingChildA, materialA);
        childA = emitterA.gameObject;
        emitterB = CreateChild(controller, ExplosionNames.RingChildB, materialB);
        childB = emitterB.gameObject;
    }

    public void ResetDefaults()
    {
        BlastController controller = GetController();
        materialA = controller.cloudMaterialA;
        materialB = controller.cloudMaterialB;
        BlastChildren.Reset(this, 1.0f, 8.0f, defaultColor);
        velocity = new Vector3(3.0f, 3.0f, 3.0f);
    }

    public override void Explode()
    {
        if (detail < minDetail)
            return;
        if (!isOn)
            return;
        Configure(emitterA, new Vector3(0.0f, 0.0f, 1.5f), 4.0f);
        emitterA.timeScale = timeScale;
        // B keeps its own time scale.
        Configure(emitterB, new Vector3(0.0f, 0.0f, 1.0f), 2.0f);
        if (explodeA)
            emitterA.Explode();
        if (explodeB)
            emitterB.Explode();
    }

    private BlastEmitter CreateChild(BlastController controller, string name, Material material)
    {
        BlastEmitter e = BlastChildren.CreateAtOffset(this, name, material, true);
        e.animateSize = false;
        e.sizeGrow = 0.095f;
        e.useWorldSpace = controller.useWorldSpace;
        e.upwardBias = controller.upwardBias;
        return e;
    }

    private void Configure(BlastEmitter e, Vector3 localPosition, float count)
    {
        BlastChildren.Place(e, this);
        BlastChildren.FaceCamera(e, localPosition);
        BlastChildren.CopyDelays(this, e);
        e.color = color;
        e.duration = duration * 0.5f;
        e.durationVariation = 0.0f;
        e.count = count;
        e.sizeMin = 25.0f;
        e.sizeVariation = 3.0f;
        e.velocity = velocity;
        e.radiusScale = 10.0f;
        e.size = size;
        e.useCustomColors = true;
        e.customColors = new Color[] {
            new Color(0.2f, 0.2f, 0.2f, 0.4f),
            new Color(0.2f, 0.2f, 0.2f, 0.7f),
            new Color(0.2f, 0.2f, 0.2f, 0.7f),
            new Color(0.2f, 0.2f, 0.2f, 0.4f),
            new Color(0.2f, 0.2f, 0.2f, 0.0f)
        };
    }
}
