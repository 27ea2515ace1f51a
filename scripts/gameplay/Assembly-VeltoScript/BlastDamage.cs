using System.Collections;
using VeltoEngine;

// On an explosion, once when it is created: every collider within the radius
// gets the damage message with a damage falling off linearly from the centre
// (by the collider's nearest bounds point), then every rigidbody within it is
// pushed outward; the explosion's particles burst for half a second and the
// explosion is removed after its lifetime.
public class BlastDamage : MonoBehaviour
{
    public float blastRadius = 5.0f;
    public float blastPower = 10.0f;
    public float centreDamage = 100.0f;
    public float blastLifetime = 2.0f;

    private const float kUpwardsModifier = 3.0f;
    private const float kBurstTime = 0.5f;

    public IEnumerator Start()
    {
        Vector3 centre = transform.position;
        Collider[] inReach = Physics.OverlapSphere(centre, blastRadius);
        for (int i = 0; i < inReach.Length; i++)
        {
            Collider hit = inReach[i];
            float distance = Vector3.Distance(hit.ClosestPointOnBounds(centre), centre);
            float damage = (1.0f - Mathf.Clamp01(distance / blastRadius)) * centreDamage;
            hit.SendMessageUpwards(FirstPersonNames.DamageMessage, damage, SendMessageOptions.DontRequireReceiver);
        }
        inReach = Physics.OverlapSphere(centre, blastRadius);
        for (int i = 0; i < inReach.Length; i++)
        {
            Rigidbody body = inReach[i].rigidbody;
            if (body != null)
                body.AddExplosionForce(blastPower, centre, blastRadius, kUpwardsModifier);
        }
        if (particleEmitter != null)
        {
            particleEmitter.emit = true;
            yield return new WaitForSeconds(kBurstTime);
            particleEmitter.emit = false;
        }
        Destroy(gameObject, blastLifetime);
    }
}
