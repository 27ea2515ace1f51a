using VeltoEngine;

// The layout and the detonation shared by the two special projectiles
// (FuseGrenade, ImpactGrenade): a fuse that runs from creation, and a
// detonation that turns the flying body into a tagged blast volume, spawns
// the explosion effect, plays its sound and removes the grenade.
public abstract class Grenade : MonoBehaviour
{
    public GameObject explosionPrefab;
    public AudioClip explosionSound;
    public float fuseTime = 1.2f;
    public float fuseTimer = 0.0f;
    // Position and rotation of the detonation; set at start.
    public Transform ownTransform;

    private const float kExplosionVolume = 0.7f;
    private const float kRemoveDelay = 0.5f;
    // Far enough back that the fuse cannot run out again before the
    // grenade is gone.
    private const float kSpentFuse = -1000.0f;

    public void RememberTransform()
    {
        ownTransform = transform;
    }

    // One frame of the fuse; detonates with the tag once it has run out.
    // The fuse is spent before the steps that can fail (a missing collider),
    // so a failed detonation is not tried again every frame.
    public void CountFuse(string blastTag)
    {
        if (fuseTimer < fuseTime)
        {
            fuseTimer += Time.deltaTime;
            return;
        }
        fuseTimer = kSpentFuse;
        Detonate(blastTag);
    }

    public void Detonate(string blastTag)
    {
        gameObject.tag = blastTag;
        ((Collider)GetComponent(typeof(SphereCollider))).enabled = false;
        ((Collider)GetComponent(typeof(BoxCollider))).enabled = true;
        Instantiate(explosionPrefab, ownTransform.position, ownTransform.rotation);
        audio.PlayOneShot(explosionSound, kExplosionVolume);
        Destroy(gameObject, kRemoveDelay);
    }
}
