using VeltoEngine;

// The impact grenade: a blast volume (a heavy hit for enemies inside) when
// its fuse runs out, or at once when it hits an enemy; other hits bounce.
public class ImpactGrenade : Grenade
{
    // Longer than the grenade lives once it has gone off on impact.
    private const float kDisarmedFuse = 100.0f;

    public void Start()
    {
        RememberTransform();
    }

    public void Update()
    {
        CountFuse(GameTags.Blast);
    }

    public void OnCollisionEnter(Collision collision)
    {
        if (collision.gameObject.tag != GameTags.Enemy)
            return;
        fuseTime = kDisarmedFuse;
        Detonate(GameTags.Blast);
    }
}
