using VeltoEngine;

// The explosion's particle engine: owns one engine particle system (emitter,
// renderer and animator, added in code) that never emits by itself, and on
// Explode emits one burst of explicitly computed particles. Every frame it
// drives the animator's size growth from an easing curve of the time since
// the burst: fast at first, ever slower.
public class BlastEmitter : BlastPart
{
    // Seconds: the step of the growth-rate estimate.
    public static readonly float CurveStep = 0.01f;

    public ParticleEmitter emitter;
    public ParticleRenderer particleRenderer;
    public ParticleAnimator animator;
    public Material material;
    public float damping = 0.1300004f;
    // Fraction of the screen.
    public float maxParticleSize = 2.0f;
    // Used while animateSize is off.
    public float sizeGrow = 20.0f;
    public bool animateSize = true;
    // k of the easing curve.
    public float growRate = 3.0f;
    // c of the easing curve: the relative size at the burst.
    public float startFraction = 0.1f;
    // Particles per unit of detail.
    public float count = 1.0f;
    // In units of size.
    public float sizeMin = 1.0f;
    public float sizeVariation = 0.0f;
    public float radiusScale = 1.0f;
    // Seconds before timeScale.
    public float durationVariation = 0.0f;
    public bool useWorldSpace = true;
    // Turns downward initial velocities upward: y becomes y + 2|y| * bias.
    public float upwardBias = 0.0f;
    public bool randomRotation = true;
    public float angularVelocity = 20.0f;
    // The engine's particle render mode value.
    public int renderMode = 0;
    public bool useCustomColors = false;
    public Color[] customColors = new Color[5];
    public bool explodeOnStart = false;
    public float defaultSize = 1.0f;
    public Color defaultColor = Color.white;
    public bool pending = false;
    public float delayLeft = 0.0f;
    // Game time of the last burst.
    public float startTime = 0.0f;

    // Runs inside the owner's AddComponent call, before the owner fills the fields.
    private void Awake()
    {
        emitter = (ParticleEmitter)gameObject.AddComponent(ExplosionNames.EngineEmitter);
        particleRenderer = (ParticleRenderer)gameObject.AddComponent(ExplosionNames.EngineRenderer);
        animator = (ParticleAnimator)gameObject.AddComponent(ExplosionNames.EngineAnimator);
        emitter.hideFlags = HideFlags.HideAndDontSave;
        particleRenderer.hideFlags = HideFlags.HideAndDontSave;
        animator.hideFlags = HideFlags.HideAndDontSave;
        animator.damping = damping;
        emitter.emit = false;
        particleRenderer.maxParticleSize = maxParticleSize;
        particleRenderer.material = material;
        particleRenderer.material.color = Color.white;
        animator.sizeGrow = sizeGrow;
        if (explodeOnStart)
            Explode();
    }

    private void Update()
    {
        if (animateSize)
        {
            float t = Time.time - startTime;
            float a = SizeCurve(t - CurveStep);
            float b = SizeCurve(t);
            animator.sizeGrow = (b / a - 1.0f) / CurveStep;
        }
        else
        {
            animator.sizeGrow = sizeGrow;
        }
        CountDownDelay(ref pending, ref delayLeft);
    }

    // The relative particle size t seconds after the burst: starts at
    // startFraction and approaches 1.
    public float SizeCurve(float t)
    {
        return startFraction + (1.0f - startFraction) * (1.0f - 1.0f / (1.0f + growRate * t));
    }

    // Only an emitter on the controller's own object is prepared: no part drives it.
    public override void Prepare()
    {
        Debug.Log("BlastEmitter on the explosion's own object: no part configures it, it bursts with its own values");
    }

    public override void Explode()
    {
        if (!isOn)
            return;
        emitter.useWorldSpace = useWorldSpace;
        float e0 = timeScale * duration;
        float e1 = timeScale * durationVariation;
        float r = size * radiusScale;
        particleRenderer.particleRenderMode = (ParticleRenderMode)renderMode;
        if (WaitForDelay(ref pending, ref delayLeft))
            return;

        Color[] colours = animator.colorAnimation;
        if (useCustomColors)
        {
            colours = customColors;
        }
        else
        {
            colours[0] = new Color(color.r, color.g, color.b, color.a * 0.7f);
            colours[1] = new Color(color.r, color.g, color.b, color.a * 1.0f);
            colours[2] = new Color(color.r, color.g, color.b, color.a * 0.5f);
            colours[3] = new Color(color.r, color.g, color.b, color.a * 0.3f);
            colours[4] = new Color(color.r, color.g, color.b, 0.0f);
        }
        animator.colorAnimation = colours;
        particleRenderer.material = material;
        animator.force = force;

        float n = count * detail;
        if (n < 1.0f)
            n = 1.0f;
        Vector3 origin = emitter.useWorldSpace ? transform.position : Vector3.zero;
        for (int i = 1; i <= n; i++)
        {
            Vector3 position = origin + Random.insideUnitSphere * r;
            Vector3 v = Vector3.Scale(Random.insideUnitSphere, velocity);
            v.y = v.y + 2.0f * Mathf.Abs(v.y) * upwardBias;
            float rotation = 0.0f;
            float spin = angularVelocity;
            if (randomRotation)
            {
                rotation = Random.Range(-1.0f, 1.0f);
                spin = Random.Range(-1.0f, 1.0f) * angularVelocity;
            }
            v = v * size;
            float particleSize = size * (sizeMin + Random.value * sizeVariation);
            float energy = e0 + Random.value * e1;
            emitter.Emit(position, v, particleSize, energy, color, rotation, spin);
        }
        startTime = Time.time;
        pending = false;
        delayLeft = 0.0f;
    }

    public void RestoreDefaults()
    {
        size = defaultSize;
        color = defaultColor;
    }
}
