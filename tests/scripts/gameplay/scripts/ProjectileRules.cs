using System;
using System.Collections;
using VeltoEngine;
using Object = VeltoEngine.Object;

// The rules of BulletImpact, FuseGrenade, ImpactGrenade and BlastDamage. The
// runner steps 1/32 s a frame; the clones fall freely far from the player.
public static class ProjectileRules
{
    private const float kFrame = 1.0f / 32.0f;

    private struct FuseCase
    {
        public bool impact;
        public string blastTag;
    }

    private static readonly FuseCase[] s_FuseCases =
    {
        new FuseCase { impact = false, blastTag = GameTags.Stun },
        new FuseCase { impact = true, blastTag = GameTags.Blast },
    };

    // Either grenade goes off when its 1.2 s fuse has run out: its tag turns
    // into the blast volume's, its sphere gives way to its box, its blast is
    // spawned once, and it is gone 0.5 s later.
    public static IEnumerator AGrenadeGoesOffWhenItsFuseRunsOut(GameRig rig)
    {
        foreach (FuseCase c in s_FuseCases)
        {
            rig.Fresh();
            GameObject prefab = c.impact ? rig.runner.impactGrenadePrefab : rig.runner.fuseGrenadePrefab;
            string row = prefab.name + ": ";
            GameObject grenade = (GameObject)Object.Instantiate(prefab, new Vector3(0.0f, 50.0f, 40.0f), Quaternion.identity);
            float launched = Time.time;
            while (Time.time < launched + 1.2f - kFrame)
            {
                yield return null;
                Expect.Equal(0, GameRig.CountClones(rig.runner.blastPrefab), row + "no blast before 1.2 s");
            }
            while (Time.time < launched + 1.2f + 2.0f * kFrame)
                yield return null;
            float detonated = Time.time;
            Expect.Equal(1, GameRig.CountClones(rig.runner.blastPrefab), row + "one blast after 1.2 s");
            Expect.Equal(c.blastTag, grenade.tag, row + "tag");
            Expect.False(RuleProbes.Enabled(grenade.GetComponent(typeof(SphereCollider))), row + "sphere off");
            Expect.True(RuleProbes.Enabled(grenade.GetComponent(typeof(BoxCollider))), row + "box on");
            Expect.True(((Grenade)grenade.GetComponent(typeof(Grenade))).fuseTimer < 0.0f, row + "fuse spent");
            while (Time.time < detonated + 0.5f)
            {
                yield return null;
                Expect.Equal(1, GameRig.CountClones(rig.runner.blastPrefab), row + "still one blast");
            }
            yield return null;
            Expect.True(grenade == null, row + "gone 0.5 s after");
        }
    }

    private struct ImpactCase
    {
        public string otherTag;
        public bool detonates;
    }

    private static readonly ImpactCase[] s_ImpactCases =
    {
        new ImpactCase { otherTag = GameTags.Enemy, detonates = true },
        new ImpactCase { otherTag = GameTags.Impact, detonates = false },
        new ImpactCase { otherTag = "Untagged", detonates = false },
    };

    // An impact grenade that hits an enemy 0.3 s after its launch goes off
    // at once and never again (its fuse is pushed out to 100 s, its count
    // kept); other hits leave it to its fuse.
    public static IEnumerator AnImpactGrenadeGoesOffOnAnEnemy(GameRig rig)
    {
        foreach (ImpactCase c in s_ImpactCases)
        {
            rig.Fresh();
            string row = "a hit on " + c.otherTag + ": ";
            GameObject grenade = (GameObject)Object.Instantiate(rig.runner.impactGrenadePrefab,
                new Vector3(0.0f, 50.0f, 40.0f), Quaternion.identity);
            ImpactGrenade script = (ImpactGrenade)grenade.GetComponent(typeof(ImpactGrenade));
            float launched = Time.time;
            while (Time.time < launched + 0.3f)
                yield return null;
            GameObject other = new GameObject("Other");
            other.tag = c.otherTag;
            Collision collision = new Collision();
            collision.collider = (Collider)other.AddComponent(typeof(BoxCollider));
            float counted = script.fuseTimer;
            script.OnCollisionEnter(collision);
            Expect.Equal(c.detonates ? 1 : 0, GameRig.CountClones(rig.runner.blastPrefab), row + "blasts at once");
            Expect.Same(c.detonates ? 100.0f : 1.2f, script.fuseTime, row + "fuse time");
            Expect.Same(counted, script.fuseTimer, row + "fuse count kept");
            Expect.Equal(c.detonates ? GameTags.Blast : GameTags.Bullet, grenade.tag, row + "tag");
            while (grenade != null && Time.time < launched + 1.2f + 2.0f * kFrame)
                yield return null;
            Expect.Equal(1, GameRig.CountClones(rig.runner.blastPrefab), row + "one blast in all");
            Object.Destroy(other);
        }
    }

    private struct FailedDetonationCase
    {
        public bool impact;
        public bool sphere;
        public bool box;
    }

    private static readonly FailedDetonationCase[] s_FailedDetonationCases =
    {
        new FailedDetonationCase { impact = false, sphere = false, box = true },
        new FailedDetonationCase { impact = false, sphere = true, box = false },
        new FailedDetonationCase { impact = true, sphere = false, box = true },
    };

    // A detonation that fails (a collider missing) has spent the fuse before
    // the step that failed: later frames do not try again, and no blast comes.
    public static IEnumerator AFailedDetonationIsNotRetried(GameRig rig)
    {
        foreach (FailedDetonationCase c in s_FailedDetonationCases)
        {
            rig.Fresh();
            string row = (c.impact ? "impact" : "fuse") + " grenade" + (c.sphere ? "" : " without its sphere") +
                (c.box ? "" : " without its box") + ": ";
            GameObject body = new GameObject("Faulty Grenade");
            body.tag = GameTags.Bullet;
            body.transform.position = new Vector3(0.0f, 50.0f, 40.0f);
            body.AddComponent(typeof(AudioSource));
            if (c.sphere)
                body.AddComponent(typeof(SphereCollider));
            if (c.box)
                body.AddComponent(typeof(BoxCollider));
            Grenade grenade = (Grenade)body.AddComponent(c.impact ? typeof(ImpactGrenade) : typeof(FuseGrenade));
            // The rule runs the fuse itself, to catch the failure.
            grenade.enabled = false;
            grenade.explosionPrefab = rig.runner.blastPrefab;
            grenade.explosionSound = rig.runner.shotSound;
            grenade.RememberTransform();
            grenade.fuseTimer = grenade.fuseTime;
            int failures = 0;
            for (int frame = 0; frame < 10; ++frame)
            {
                try
                {
                    if (c.impact)
                        ((ImpactGrenade)grenade).Update();
                    else
                        ((FuseGrenade)grenade).Update();
                }
                catch (NullReferenceException)
                {
                    ++failures;
                }
                yield return null;
            }
            Expect.Equal(1, failures, row + "failed detonations");
            Expect.True(grenade.fuseTimer < -990.0f, row + "fuse spent: " + grenade.fuseTimer);
            Expect.Equal(0, GameRig.CountClones(rig.runner.blastPrefab), row + "no blast");
            Object.DestroyImmediate(body);
        }
    }

    private struct BlastCase
    {
        public string name;
        public float distance;
        public bool reached;
        public float damage;
    }

    // Sphere receivers of radius 0.5 along +x from the blast's centre; their
    // nearest bounds point lies 0.5 closer. With the defaults: 100 at the
    // centre falling to 0 at 5; beyond the radius no message at all.
    private static readonly BlastCase[] s_BlastCases =
    {
        new BlastCase { name = "around the centre", distance = 0.0f, reached = true, damage = 100.0f },
        new BlastCase { name = "nearest at 2.5", distance = 3.0f, reached = true, damage = 50.0f },
        new BlastCase { name = "nearest at 4", distance = 4.5f, reached = true, damage = 20.0f },
        new BlastCase { name = "nearest at 7.5", distance = 8.0f, reached = false, damage = -1.0f },
    };

    // The blast sends the damage message upwards from each collider in its
    // radius (a parent without a collider hears its child's), pushes the
    // rigidbodies in it away, and is gone after its lifetime.
    public static IEnumerator ABlastDamagesByDistanceAndPushes(GameRig rig)
    {
        Vector3 centre = new Vector3(0.0f, 200.0f, 100.0f);
        DamageProbe[] probes = new DamageProbe[s_BlastCases.Length];
        for (int i = 0; i < s_BlastCases.Length; ++i)
            probes[i] = NewReceiver(s_BlastCases[i].name, centre + new Vector3(s_BlastCases[i].distance, 0.0f, 0.0f));
        GameObject parent = new GameObject("Parent");
        parent.tag = GameTags.Bullet;
        DamageProbe parentProbe = (DamageProbe)parent.AddComponent(typeof(DamageProbe));
        GameObject child = new GameObject("Child");
        child.tag = GameTags.Bullet;
        child.transform.parent = parent.transform;
        child.transform.position = centre - new Vector3(0.0f, 0.0f, 3.0f);
        child.AddComponent(typeof(SphereCollider));
        GameObject crate = new GameObject("Crate");
        crate.tag = GameTags.Bullet;
        crate.transform.position = centre + new Vector3(0.0f, 0.0f, 2.0f);
        crate.AddComponent(typeof(BoxCollider));
        Rigidbody crateBody = (Rigidbody)crate.AddComponent(typeof(Rigidbody));
        crateBody.useGravity = false;
        GameObject blast = (GameObject)Object.Instantiate(rig.runner.blastPrefab, centre, Quaternion.identity);
        float made = Time.time;
        yield return null;
        yield return null;
        for (int i = 0; i < s_BlastCases.Length; ++i)
        {
            BlastCase c = s_BlastCases[i];
            Expect.Equal(c.reached ? 1 : 0, probes[i].messages, c.name + ": messages");
            Expect.Near(c.damage, probes[i].damage, 0.001f, c.name + ": damage");
        }
        Expect.Equal(1, parentProbe.messages, "the parent of a collider: messages");
        Expect.Near(50.0f, parentProbe.damage, 0.001f, "the parent of a collider: damage");
        Expect.True(crateBody.velocity.z > 0.0f, "the crate flies away from the centre: " + crateBody.velocity.z);
        while (Time.time < made + 2.0f + 2.0f * kFrame)
            yield return null;
        Expect.True(blast == null, "the blast is gone after its lifetime");
        Object.Destroy(parent);
        Object.Destroy(crate);
    }

    private static DamageProbe NewReceiver(string name, Vector3 place)
    {
        GameObject receiver = new GameObject(name);
        receiver.tag = GameTags.Bullet;
        receiver.transform.position = place;
        receiver.AddComponent(typeof(SphereCollider));
        return (DamageProbe)receiver.AddComponent(typeof(DamageProbe));
    }

    private struct BulletCase
    {
        public string otherTag;
        public bool sparks;
        public bool ends;
    }

    private static readonly BulletCase[] s_BulletCases =
    {
        new BulletCase { otherTag = GameTags.Impact, sparks = true, ends = true },
        new BulletCase { otherTag = GameTags.Enemy, sparks = false, ends = true },
        new BulletCase { otherTag = "Untagged", sparks = false, ends = false },
    };

    // A bullet sparks on the impact tag (its effect for 0.5 s) and ends; it
    // ends quietly on an enemy; any other hit leaves it flying.
    public static IEnumerator ABulletEndsOnImpactSurfacesAndEnemies(GameRig rig)
    {
        foreach (BulletCase c in s_BulletCases)
        {
            rig.Fresh();
            string row = "a hit on " + c.otherTag + ": ";
            GameObject bullet = new GameObject("Bullet Under Test");
            bullet.tag = GameTags.Bullet;
            bullet.transform.position = new Vector3(0.0f, 60.0f, 40.0f);
            bullet.AddComponent(typeof(AudioSource));
            BulletImpact impact = (BulletImpact)bullet.AddComponent(typeof(BulletImpact));
            impact.impactEffect = rig.runner.splatPrefab;
            impact.impactSound = rig.runner.shotSound;
            GameObject other = new GameObject("Other");
            other.tag = c.otherTag;
            Collision collision = new Collision();
            collision.collider = (Collider)other.AddComponent(typeof(BoxCollider));
            impact.OnCollisionEnter(collision);
            float hit = Time.time;
            Expect.Equal(c.sparks ? 1 : 0, GameRig.CountClones(rig.runner.splatPrefab), row + "effects");
            yield return null;
            Expect.Equal(c.ends, bullet == null, row + "the bullet ends");
            while (Time.time < hit + 0.5f + kFrame)
                yield return null;
            Expect.Equal(0, GameRig.CountClones(rig.runner.splatPrefab), row + "no effect after 0.5 s");
            if (bullet != null)
                Object.Destroy(bullet);
            Object.Destroy(other);
        }
    }
}
