using VeltoEngine;

// A point light whose intensity falls linearly to nothing over the flash.
public class BlastFlash : BlastPart
{
    // Set by ResetDefaults.
    public float intensity = 0.0f;
    public float defaultIntensity = 1.0f;
    public Color defaultColor = Color.white;
    public GameObject lightObject;
    public Light flashLight;
    // Game time of the last flash; nothing happens before the first.
    public float flashStart = -1000.0f;
    // Seconds.
    public float flashDuration;
    // Intensity removed in the last frame.
    public float fadeStep;

    public override void Prepare()
    {
        lightObject = new GameObject(ExplosionNames.LightChild);
        lightObject.transform.parent = transform;
        lightObject.transform.localPosition = offset;
        flashLight = (Light)lightObject.AddComponent(typeof(Light));
        flashLight.type = LightType.Point;
        flashLight.enabled = false;
    }

    public void ResetDefaults()
    {
        color = defaultColor;
        intensity = defaultIntensity;
    }

    public override void Explode()
    {
        if (detail < minDetail)
            return;
        flashLight.color = color;
        flashLight.range = size * 50.0f;
        flashDuration = duration * timeScale;
        flashLight.enabled = true;
        flashLight.intensity = intensity;
        flashStart = Time.time;
    }

    private void Update()
    {
        if ((Time.time < flashStart + flashDuration) && (flashLight.intensity > 0.0f))
        {
            fadeStep = intensity * (Time.deltaTime / flashDuration);
            flashLight.intensity = flashLight.intensity - fadeStep;
        }
        else if (flashLight != null)
        {
            flashLight.enabled = false;
        }
    }
}
