using VeltoEngine;

// A camera-facing plane with a distortion material that grows and fades over
// duration seconds (not scaled by timeScale); only where image effects are
// supported.
public class BlastDistortion : BlastPart
{
    public float defaultDuration = 0.25f;
    // Distance of the plane along the local forward axis.
    public float cameraOffset = 0.5f;
    // Distortion strength when the plane appears.
    public float maxStrength = 64.0f;
    // Source of the plane material's properties; the controller's when empty.
    public Material material;
    public GameObject plane;
    public Material planeMaterial;
    public float startScale = 0.0f;
    public float endScale = 0.0f;
    public float currentScale = 0.0f;
    // Seconds since the plane appeared, and elapsed / duration.
    public float elapsed = 0.0f;
    public float progress = 0.0f;
    public bool pending = false;
    public float delayLeft = 0.0f;

    public override void Prepare()
    {
    }

    public void ResetDefaults()
    {
        duration = defaultDuration;
    }

    public override void Explode()
    {
        if (!SystemInfo.supportsImageEffects)
            return;
        if (detail < minDetail)
            return;
        if (!isOn)
            return;
        if (WaitForDelay(ref pending, ref delayLeft))
            return;
        startScale = 0.0f;
        endScale = size * 10.0f;
        planeMaterial = new Material(Shader.Find(ExplosionNames.DistortionShader));
        plane = GameObject.CreatePrimitive(PrimitiveType.Plane);
        Destroy(plane.collider);
        if (material == null)
            material = GetController().distortionMaterial;
        planeMaterial.CopyPropertiesFromMaterial(material);
        plane.renderer.material = planeMaterial;
        plane.transform.parent = transform;
        // Each plane grows and fades from the start.
        elapsed = 0.0f;
        pending = false;
        delayLeft = 0.0f;
    }

    private void Update()
    {
        CountDownDelay(ref pending, ref delayLeft);
        if (plane == null)
            return;
        Transform planeTransform = plane.transform;
        Vector3 toCamera = Camera.main.transform.position - planeTransform.position;
        planeTransform.rotation = Quaternion.FromToRotation(Vector3.up, toCamera);
        planeTransform.localPosition = offset + new Vector3(0.0f, 0.0f, 1.0f) * cameraOffset;
        elapsed += Time.deltaTime;
        progress = elapsed / duration;
        currentScale = Mathf.Lerp(startScale, endScale, progress);
        plane.renderer.material.SetFloat(ExplosionNames.StrengthProperty, (1.0f - progress) * maxStrength);
        planeTransform.localScale = new Vector3(currentScale, currentScale, currentScale);
        if (elapsed > duration)
            Destroy(plane);
    }
}
