using VeltoEngine;

// Three child bursts: two bright ones (A, B) whose colour runs from nearly
// white through the explosion's colour to a dark red, and a dark one (C)
// turned to the camera.
public class BlastTripleCloud : BlastPart
{
    public GameObject childA;
    public BlastEmitter emitterA;
    public Material materialA;
    public GameObject childB;
    public BlastEmitter emitterB;
    public Material materialB;
    public GameObject childC;
    public BlastEmitter emitterC;
    public Material materialC;
    public float defaultSize = 1.0f;
    public float defaultDuration = 3.0f;
    public Color defaultColor = new Color(1.0f, 0.423f, 0.0f, 0.5f);
    public bool explodeA = true;
    public bool explodeB = true;
    public bool explodeC = true;

    public override void Prepare()
    {
        BlastController controller = GetController();
        if (materialA == null)
            materialA = controller.burstMaterialA;
        if (materialB == null)
            materialB = controller.burstMaterialB;
        if (materialC == null)
            materialC = PickSmokeMaterial(controller);
        emitterA = CreateChild(controller, ExplosionNames.TripleCloudChildA, materialA);
        childA = emitterA.gameObject;
        emitterB = CreateChild(controller, ExplosionNames.TripleCloudChildB, materialB);
        childB = emitterB.gameObject;
        emitterC = CreateChild(controller, ExplosionNames.TripleCloudChildC, materialC);
        childC = emitterC.gameObject;
    }

    public void ResetDefaults()
    {
        BlastController controller = GetController();
        materialA = controller.burstMaterialA;
        materialB = controller.burstMaterialB;
        materialC = PickSmokeMaterial(controller);
        BlastChildren.Reset(this, defaultSize, defaultDuration, defaultColor);
    }

    public override void Explode()
    {
        if (detail < minDetail)
            return;
        if (!isOn)
            return;
        ConfigureBright(emitterA, 14.0f, 3.0f);
        ConfigureBright(emitterB, 10.0f, 6.0f);

        BlastEmitter c = emitterC;
        BlastChildren.Place(c, this);
        BlastChildren.FaceCamera(c, new Vector3(0.0f, 0.0f, -1.0f));
        BlastChildren.CopyDelays(this, c);
        c.color = new Color(0.1f, 0.1f, 0.1f, 0.6f);
        c.duration = duration * 0.5f;
        c.durationVariation = duration * 0.5f;
        c.timeScale = timeScale;
        c.count = 4.0f;
        c.detail = 1.0f;
        c.sizeMin = 13.0f;
        c.sizeVariation = 1.0f;
        c.velocity = velocity;
        c.radiusScale = 6.0f;
        c.size = size;

        if (explodeA)
            emitterA.Explode();
        if (explodeB)
            emitterB.Explode();
        if (explodeC)
            emitterC.Explode();
    }

    private static Material PickSmokeMaterial(BlastController controller)
    {
        return Random.value > 0.5f ? controller.cloudMaterialA : controller.cloudMaterialB;
    }

    private BlastEmitter CreateChild(BlastController controller, string name, Material material)
    {
        BlastEmitter e = BlastChildren.Create(this, name, material);
        e.transform.localRotation = Quaternion.identity;
        e.useWorldSpace = controller.useWorldSpace;
        e.upwardBias = controller.upwardBias;
        return e;
    }

    private void ConfigureBright(BlastEmitter e, float sizeMin, float sizeVariation)
    {
        BlastChildren.Place(e, this);
        BlastChildren.CopyDelays(this, e);
        e.color = color;
        e.duration = duration * 0.5f;
        e.durationVariation = duration * 0.5f;
        e.timeScale = timeScale;
        e.count = 2.0f;
        e.detail = detail;
        e.sizeMin = sizeMin;
        e.sizeVariation = sizeVariation;
        e.velocity = velocity;
        e.radiusScale = 4.0f;
        e.size = size;
        Color white = new Color(1.0f, 1.0f, 1.0f, 0.5f);
        Color glow = new Color(0.6f, 0.15f, 0.15f, 0.3f);
        e.useCustomColors = true;
        e.customColors = new Color[] {
            BlastChildren.Blend(color, white, 0.8f),
            BlastChildren.Blend(color, white, 0.5f),
            color,
            BlastChildren.Blend(color, glow, 0.7f),
            new Color(0.1f, 0.2f, 0.45f, 0.0f)
        };
    }
}
