using VeltoEngine;

// Base of the explosion's parts: every part keeps a base copy and a working
// copy of its scalable values. The controller takes the base copy once, when
// it first prepares the part, and derives the working copy from it before
// every explosion; the part uses the working copy when it explodes.
public abstract class BlastPart : MonoBehaviour
{
    public bool isOn = true;
    public bool driven = true;
    public float baseSize = 1.0f;
    public float size = 1.0f;
    // Seconds; the start delay is drawn between the two.
    public float delayMin = 0.0f;
    public float delayMax = 0.0f;
    public float baseDuration = 2.0f;
    // Seconds; never rescaled by the controller: parts multiply it by timeScale.
    public float duration = 2.0f;
    public float timeScale = 1.0f;
    public float baseDetail = 1.0f;
    public float detail = 1.0f;
    public Color baseColor = Color.white;
    public Color color = Color.white;
    public Vector3 baseOffset = Vector3.zero;
    // Local position of the part's child objects.
    public Vector3 offset = Vector3.zero;
    public Vector3 baseForce = Vector3.zero;
    // Constant acceleration of the part's particles.
    public Vector3 force = Vector3.zero;
    public Vector3 baseVelocity = Vector3.zero;
    // Per-axis scale of the random initial particle velocity.
    public Vector3 velocity = Vector3.zero;
    // Parts that honour it do nothing while detail is below it.
    public float minDetail = 0.0f;

    // One-time set-up: materials, child objects, components.
    public abstract void Prepare();

    // Runs the part's effect now, or arms its start delay.
    public abstract void Explode();

    public void StoreBaseValues()
    {
        baseSize = size;
        baseDuration = duration;
        baseDetail = detail;
        baseColor = color;
        baseOffset = offset;
        baseForce = force;
        baseVelocity = velocity;
    }

    // The controller on this part's object; null when there is none.
    public BlastController GetController()
    {
        return GetComponent(ExplosionNames.Controller) as BlastController;
    }

    // The start delay of the parts that have one. Draws a new delay unless one
    // is pending; true when the part must wait (it is then pending).
    protected bool WaitForDelay(ref bool pending, ref float delayLeft)
    {
        if (!pending)
            delayLeft = delayMin + Random.value * (delayMax - delayMin);
        if (delayLeft > 0.0f)
        {
            pending = true;
            return true;
        }
        return false;
    }

    // The per-frame countdown of a pending delay; explodes once it runs out.
    protected void CountDownDelay(ref bool pending, ref float delayLeft)
    {
        if (!pending)
            return;
        delayLeft -= Time.deltaTime;
        if (delayLeft <= 0.0f)
            Explode();
    }
}
