using System;
using VeltoEngine;

// The push, flash, distortion, sound and debris parts.
public static class BlastEffectPartTests
{
    private static GameObject NewBody(string name, Vector3 position)
    {
        GameObject body = new GameObject(name);
        body.transform.position = position;
        body.AddComponent("BoxCollider");
        Rigidbody rigidbody = (Rigidbody)body.AddComponent("Rigidbody");
        rigidbody.useGravity = false;
        return body;
    }

    private struct PushCase
    {
        public string name;
        public Vector3 position;
        public bool rigidbody;
        public bool secondCollider;
        public bool bodyOnParent;
        public int messages;
        public bool moves;
    }

    public static void ThePushMovesRigidbodiesInItsSphereAway()
    {
        PushCase[] cases = {
            new PushCase { name = "a body in range", position = new Vector3(5, 0, 0), rigidbody = true, messages = 1, moves = true },
            new PushCase { name = "two colliders of one body", position = new Vector3(0, 0, 8), rigidbody = true,
                secondCollider = true, messages = 2, moves = true },
            new PushCase { name = "no rigidbody", position = new Vector3(5, 0, 0), messages = 0 },
            new PushCase { name = "the body on a parent", position = new Vector3(5, 0, 0), bodyOnParent = true, messages = 0 },
            new PushCase { name = "out of range", position = new Vector3(60, 0, 0), rigidbody = true, messages = 0 },
        };
        foreach (PushCase c in cases)
        {
            BlastTest.NewScene();
            BlastController controller = BlastTest.NewPreparedExplosion(null);
            PushReceiver receiver = (PushReceiver)controller.gameObject.AddComponent("PushReceiver");
            GameObject target = new GameObject(c.name);
            target.transform.position = c.position;
            target.AddComponent("BoxCollider");
            if (c.secondCollider)
                target.AddComponent("SphereCollider");
            Rigidbody body = null;
            if (c.rigidbody)
                body = (Rigidbody)target.AddComponent("Rigidbody");
            if (c.bodyOnParent)
            {
                GameObject parent = NewBody("parent", c.position + new Vector3(0, 100, 0));
                target.transform.parent = parent.transform;
            }
            if (body != null)
                body.useGravity = false;
            controller.push.Explode();
            Expect.Equal(c.messages, receiver.pushes, c.name + ": push messages");
            Expect.Same(50.0f, controller.push.radius, c.name + ": the query radius is unscaled");
            ExplosionTestHooks.StepPhysics();
            if (body != null)
            {
                Vector3 away = c.position.normalized;
                Expect.Equal(c.moves, Vector3.Dot(body.velocity, away) > 0.01f, c.name + ": moves away");
            }
            Expect.False(controller.push.pending, c.name + ": not pending");
        }
    }

    // A pushed object that carries a copy of the attachment already is pushed
    // but gets no second copy; the others after it still get theirs.
    public static void AnAttachmentCopyIsMadeOncePerObject()
    {
        BlastTest.NewScene();
        GameObject prefab = new GameObject("Spark");
        prefab.transform.position = new Vector3(0, -500, 0);
        BlastController controller = BlastTest.NewPreparedExplosion(null);
        controller.push.attachment = prefab;
        controller.push.attachmentLifetime = 5;
        PushReceiver receiver = (PushReceiver)controller.gameObject.AddComponent("PushReceiver");
        GameObject carrier = NewBody("Carrier", new Vector3(4, 0, 0));
        GameObject earlier = new GameObject("Spark" + ExplosionNames.CopySuffix);
        earlier.transform.parent = carrier.transform;
        GameObject[] others = { NewBody("First", new Vector3(-4, 0, 0)), NewBody("Second", new Vector3(0, 4, 0)) };
        controller.push.delayMin = 0.1f;
        controller.push.delayMax = 0.1f;
        controller.push.Explode();
        Expect.True(controller.push.pending, "waits for its delay");
        BlastTest.Run(0.125f);
        Expect.Equal(3, receiver.pushes, "every body is pushed");
        Expect.Equal(1, carrier.transform.childCount, "no second copy on the carrier");
        foreach (GameObject other in others)
        {
            Transform copy = other.transform.Find("Spark" + ExplosionNames.CopySuffix);
            Expect.True(copy != null, other.name + " gets a copy");
            Expect.Near(Vector3.zero, copy.localPosition, 1e-5f, other.name + ": at its centre");
        }
        Expect.False(controller.push.pending, "the delayed push is done");
        BlastTest.Run(0.25f);
        Expect.Equal(3, receiver.pushes, "and not repeated");
    }

    public static void TheUpwardsModifierFollowsTheControllersBias()
    {
        float[] biases = { 0.0f, 1.0f };
        float[] rises = new float[2];
        for (int i = 0; i < 2; i++)
        {
            BlastTest.NewScene();
            float bias = biases[i];
            BlastController controller = BlastTest.NewPreparedExplosion(c => c.upwardBias = bias);
            Rigidbody body = NewBody("Body", new Vector3(5, 0, 0)).rigidbody;
            controller.push.Explode();
            ExplosionTestHooks.StepPhysics();
            rises[i] = body.velocity.y;
        }
        Expect.Near(0.0f, rises[0], 1e-3f, "bias 0: no lift");
        Expect.True(rises[1] > 0.01f, "bias 1 lifts");
    }

    private struct FlashCase
    {
        public float seconds;
        public float intensity;
        public bool on;
    }

    public static void TheFlashFallsLinearlyAndGoesOff()
    {
        FlashCase[] cases = {
            new FlashCase { seconds = 0.5f, intensity = 0.75f, on = true },
            new FlashCase { seconds = 0.5f, intensity = 0.5f, on = true },
            new FlashCase { seconds = 0.5f, intensity = 0.25f, on = true },
            new FlashCase { seconds = 0.5625f, intensity = 0.0f, on = false },
        };
        BlastTest.NewScene();
        BlastController controller = BlastTest.NewPreparedExplosion(c => c.duration = 3);
        BlastFlash flash = controller.flash;
        flash.duration = 2;
        Light light = flash.flashLight;
        Expect.Equal(ExplosionNames.LightChild, flash.lightObject.name, "the light child's name");
        Expect.True(flash.lightObject.transform.parent == controller.transform, "a child of the explosion");
        Expect.False(ExplosionTestHooks.IsEnabled(light), "off before the flash");
        flash.Explode();
        Vector4 values;
        Color colour;
        ExplosionTestHooks.LightValues(light, out values, out colour);
        Expect.Same(2.0f, values.x, "a point light");
        Expect.Near(50.0f / 3.0f, values.y, 1e-4f, "range size x 50");
        BlastTest.Near(flash.color, colour, "the working colour");
        Expect.True(ExplosionTestHooks.IsEnabled(light), "on");
        Expect.Same(1.0f, light.intensity, "starts at the intensity");
        foreach (FlashCase c in cases)
        {
            BlastTest.Run(c.seconds);
            Expect.Equal(c.on, ExplosionTestHooks.IsEnabled(light), "on after " + c.seconds);
            if (c.on)
                Expect.Near(c.intensity, light.intensity, 1.0f / 64.0f + 1e-4f, "intensity");
        }
    }

    private struct DistortionCase
    {
        public int frames;
        public float scale;
        public float strength;
        public bool exists;
    }

    public static void TheDistortionPlaneGrowsFadesAndGoes()
    {
        float end = 10.0f / 3.0f;
        DistortionCase[] cases = {
            new DistortionCase { frames = 2, scale = end * 0.25f, strength = 48, exists = true },
            new DistortionCase { frames = 2, scale = end * 0.5f, strength = 32, exists = true },
            new DistortionCase { frames = 4, scale = end, strength = 0, exists = true },
            new DistortionCase { frames = 1, exists = false },
        };
        BlastTest.NewScene();
        BlastController controller = BlastTest.NewPreparedExplosion(c => c.addDistortion = true);
        BlastDistortion distortion = controller.distortion;
        for (int round = 0; round < 2; round++)
        {
            distortion.Explode();
            GameObject plane = distortion.plane;
            Expect.True(plane != null, "a plane");
            Expect.True(plane.transform.parent == controller.transform, "a child of the explosion");
            foreach (DistortionCase c in cases)
            {
                BlastTest.Frames(c.frames);
                string what = "round " + round + " after " + distortion.elapsed + " s";
                Expect.Equal(c.exists, plane != null, what + ": plane");
                if (!c.exists)
                    continue;
                Expect.True(plane.collider == null, what + ": without its collider");
                Expect.Near(new Vector3(c.scale, c.scale, c.scale), plane.transform.localScale, 1e-4f, what + ": scale");
                Material material = ExplosionTestHooks.MaterialOf(plane.renderer);
                Expect.Near(c.strength, ExplosionTestHooks.FloatOf(material, ExplosionNames.StrengthProperty), 1e-3f,
                    what + ": strength");
                Expect.True(Vector3.Dot(plane.transform.up, new Vector3(0, 0, -1)) > 0.99f, what + ": faces the camera");
                Expect.Near(new Vector3(0, 0, 0.5f), plane.transform.localPosition, 1e-5f, what + ": position");
            }
        }
    }

    public static void WithoutImageEffectsTheDistortionDoesNothing()
    {
        BlastTest.NewScene();
        BlastController controller = BlastTest.NewPreparedExplosion(c => c.addDistortion = true);
        ExplosionTestHooks.SetImageEffects(false);
        controller.distortion.Explode();
        Expect.True(controller.distortion.plane == null, "no plane");
    }

    private struct AudioCase
    {
        public float distance;
        public bool near;
    }

    public static void TheSoundIsChosenByTheCameraDistance()
    {
        AudioCase[] cases = {
            new AudioCase { distance = 10, near = true },
            new AudioCase { distance = 49.5f, near = true },
            new AudioCase { distance = 50, near = false },
            new AudioCase { distance = 200, near = false },
        };
        AudioClip nearClip = ExplosionTestHooks.MakeClip(100);
        AudioClip farClip = ExplosionTestHooks.MakeClip(100);
        foreach (AudioCase c in cases)
        {
            BlastTest.NewScene(Vector3.zero);
            BlastController controller = BlastTest.NewExplosion(b => b.explodeOnStart = false, "BlastAudio");
            controller.transform.position = new Vector3(0, c.distance, 0);
            BlastAudio audio = (BlastAudio)controller.GetComponent(typeof(BlastAudio));
            audio.nearClips = new AudioClip[] { nearClip };
            audio.farClips = new AudioClip[] { farClip, farClip, farClip };
            controller.ApplySettings();
            audio.Explode();
            Expect.Equal(1, ExplosionTestHooks.OneShotCount(audio.source), c.distance + ": one clip");
            Expect.True(ExplosionTestHooks.LastOneShotClip(audio.source) == (c.near ? nearClip : farClip),
                c.distance + ": " + (c.near ? "near" : "far"));
            Expect.True(audio.clipIndex >= 0 && audio.clipIndex < (c.near ? 1 : 3), c.distance + ": index in the list");
        }
        ExplosionTestHooks.SetTimeScale(0.5f);
        BlastTest.NewScene(Vector3.zero);
        ExplosionTestHooks.SetTimeScale(0.5f);
        BlastController slow = BlastTest.NewExplosion(b => b.explodeOnStart = false, "BlastAudio");
        slow.ApplySettings();
        BlastAudio slowAudio = (BlastAudio)slow.GetComponent(typeof(BlastAudio));
        BlastTest.Frames(1);
        Expect.Same(0.5f, ExplosionTestHooks.Pitch(slowAudio.source), "the pitch follows the time scale");
        ExplosionTestHooks.SetTimeScale(1.0f);
    }

    private struct DebrisCase
    {
        public string name;
        public int count;
        public float detail;
        public float distance;
        public int pieces;
        public bool moving;
    }

    public static void DebrisPiecesFlyOutAndDie()
    {
        DebrisCase[] cases = {
            new DebrisCase { name = "ten", count = 10, detail = 1, distance = 3, pieces = 10, moving = true },
            new DebrisCase { name = "detail truncates", count = 10, detail = 0.35f, distance = 3, pieces = 3, moving = true },
            new DebrisCase { name = "at the centre", count = 4, detail = 1, distance = 0, pieces = 4, moving = false },
            new DebrisCase { name = "below one", count = 1, detail = 0.5f, distance = 3, pieces = 0 },
        };
        foreach (DebrisCase c in cases)
        {
            BlastTest.NewScene();
            GameObject prefab = NewBody("Rock", new Vector3(0, -500, 0));
            DebrisCase row = c;
            BlastController controller = BlastTest.NewExplosion(b => b.explodeOnStart = false, "BlastDebris");
            BlastDebris debris = (BlastDebris)controller.GetComponent(typeof(BlastDebris));
            debris.debrisPrefab = prefab;
            debris.count = row.count;
            debris.distance = row.distance;
            debris.scaleMin = 1;
            debris.scaleMax = 2;
            debris.RestoreDefaults();
            debris.detail = row.detail;
            debris.driven = false;
            debris.duration = 0.5f;
            debris.delayMin = 0.1f;
            debris.delayMax = 0.1f;
            controller.ApplySettings();
            debris.Explode();
            BlastTest.Run(0.125f);
            Expect.Equal(c.pieces, CountChildrenNamed(controller.transform, "Rock" + ExplosionNames.CopySuffix),
                c.name + ": pieces");
            Expect.False(debris.pending, c.name + ": not pending once done, even without pieces");
            for (int i = 0; i < controller.transform.childCount; i++)
            {
                Transform piece = controller.transform.GetChild(i);
                if (piece.name != "Rock" + ExplosionNames.CopySuffix)
                    continue;
                Expect.Near(c.distance, piece.position.magnitude, 1e-3f, c.name + ": at the distance");
                Expect.True(piece.localScale.x >= 1 && piece.localScale.x <= 2, c.name + ": scale");
                Vector3 v = piece.gameObject.rigidbody.velocity;
                Expect.Equal(c.moving, v.magnitude > 0.01f, c.name + ": moving");
                if (c.moving)
                    Expect.True(Vector3.Dot(v, piece.position) > 0, c.name + ": outward");
            }
            BlastTest.Run(0.5f);
            Expect.Equal(0, CountChildrenNamed(controller.transform, "Rock" + ExplosionNames.CopySuffix),
                c.name + ": pieces die after their duration");
        }
    }

    private static int CountChildrenNamed(Transform parent, string name)
    {
        int count = 0;
        for (int i = 0; i < parent.childCount; i++)
            count += parent.GetChild(i).name == name ? 1 : 0;
        return count;
    }
}
