using VeltoEngine;

// On a particle effect: holds the emitter back until a random start time, lets
// it emit as the scene set it until a random stop time, and gives the renderer
// one of two materials at random. Times are game times (scaled).
public class TimedEmitter : MonoBehaviour
{
    public Material materialA;
    public Material materialB;
    public float minStartDelay = 0.0f;
    public float maxStartDelay = 0.0f;
    public float minStopDelay = 10.0f;
    public float maxStopDelay = 10.0f;
    public float emitStartTime;
    public float emitStopTime;
    // The emitter's emit flag as the scene set it.
    public bool wasEmitting;

    void Start()
    {
        wasEmitting = particleEmitter.emit;
        particleEmitter.emit = false;
        emitStartTime = Time.time + minStartDelay + Random.value * (maxStartDelay - minStartDelay);
        emitStopTime = Time.time + minStopDelay + Random.value * (maxStopDelay - minStopDelay);
        if (Random.value > 0.5f)
            renderer.material = materialA;
        else
            renderer.material = materialB;
    }

    void Update()
    {
        if (Time.time > emitStartTime)
            particleEmitter.emit = wasEmitting;
        if (Time.time > emitStopTime)
            particleEmitter.emit = false;
    }
}
