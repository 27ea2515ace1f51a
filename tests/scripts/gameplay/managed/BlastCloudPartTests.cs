using System;
using VeltoEngine;

// The particle cloud parts: their children, what they write into their
// emitters before each burst, and the particles each child emits.
public static class BlastCloudPartTests
{
    private struct ChildCase
    {
        public string name;
        public Func<BlastController, BlastEmitter> child;
        public string childName;
        public Func<BlastController, Material> material;
        public float sizeMin;
        public float sizeVariation;
        public float radiusScale;
        public float duration;
        public float durationVariation;
        public int particles;
    }

    // The emitter values after the default explosion (size 1/3, time scale 1,
    // detail 1) and the particles each child emits.
    public static void EveryChildIsConfiguredAndFired()
    {
        ChildCase[] cases = {
            new ChildCase { name = "triple A", child = c => c.tripleCloud.emitterA, childName = ExplosionNames.TripleCloudChildA,
                material = c => c.burstMaterialA, sizeMin = 14, sizeVariation = 3, radiusScale = 4, duration = 1.5f,
                durationVariation = 1.5f, particles = 2 },
            new ChildCase { name = "triple B", child = c => c.tripleCloud.emitterB, childName = ExplosionNames.TripleCloudChildB,
                material = c => c.burstMaterialB, sizeMin = 10, sizeVariation = 6, radiusScale = 4, duration = 1.5f,
                durationVariation = 1.5f, particles = 2 },
            new ChildCase { name = "triple C", child = c => c.tripleCloud.emitterC, childName = ExplosionNames.TripleCloudChildC,
                material = c => c.tripleCloud.materialC, sizeMin = 13, sizeVariation = 1, radiusScale = 6, duration = 1.5f,
                durationVariation = 1.5f, particles = 4 },
            new ChildCase { name = "haze", child = c => c.haze.childEmitter, childName = ExplosionNames.HazeChild,
                material = c => c.hazeMaterial, sizeMin = 65, sizeVariation = 0, radiusScale = 0, duration = 3,
                durationVariation = 0, particles = 1 },
            new ChildCase { name = "plume", child = c => c.plume.childEmitter, childName = ExplosionNames.PlumeChild,
                material = c => c.plumeMaterial, sizeMin = 25, sizeVariation = 0, radiusScale = 0, duration = 0.25f,
                durationVariation = 0.025f, particles = 1 },
            new ChildCase { name = "ring A", child = c => c.ring.emitterA, childName = ExplosionNames.RingChildA,
                material = c => c.cloudMaterialA, sizeMin = 25, sizeVariation = 3, radiusScale = 10, duration = 4,
                durationVariation = 0, particles = 4 },
            new ChildCase { name = "ring B", child = c => c.ring.emitterB, childName = ExplosionNames.RingChildB,
                material = c => c.cloudMaterialB, sizeMin = 25, sizeVariation = 3, radiusScale = 10, duration = 4,
                durationVariation = 0, particles = 2 },
            new ChildCase { name = "fallout", child = c => c.fallout.childEmitter, childName = ExplosionNames.FalloutChild,
                material = c => c.falloutMaterial, sizeMin = 0.5f, sizeVariation = 0.25f, radiusScale = 0, duration = 1,
                durationVariation = 4, particles = 50 },
        };
        BlastTest.NewScene();
        BlastController controller = BlastTest.NewExplosion();
        BlastTest.Frames(1);
        foreach (ChildCase c in cases)
        {
            BlastEmitter e = c.child(controller);
            Expect.Equal(c.childName, e.gameObject.name, c.name + ": name");
            Expect.True(e.transform.parent.gameObject == controller.gameObject, c.name + ": child of the explosion");
            Expect.True(e.material == c.material(controller), c.name + ": material");
            Expect.True(ExplosionTestHooks.MaterialOf(e.particleRenderer) == e.material, c.name + ": renderer material");
            Expect.Same(c.sizeMin, e.sizeMin, c.name + ": size min");
            Expect.Same(c.sizeVariation, e.sizeVariation, c.name + ": size variation");
            Expect.Same(c.radiusScale, e.radiusScale, c.name + ": radius scale");
            Expect.Near(c.duration, e.duration, 1e-5f, c.name + ": duration");
            Expect.Near(c.durationVariation, e.durationVariation, 1e-5f, c.name + ": duration variation");
            Expect.Same(1.0f / 3.0f, e.size, c.name + ": size");
            Expect.Equal(c.particles, BlastTest.Particles(e), c.name + ": particles");
        }
    }

    private struct DetailCase
    {
        public string name;
        public Func<BlastController, BlastEmitter> child;
        public float detail;
        public int particles;
    }

    public static void DetailScalesTheCountsDownToOneParticle()
    {
        DetailCase[] cases = {
            new DetailCase { name = "core cloud", child = c => CoreCloud(c).childEmitter, detail = 0.5f, particles = 25 },
            new DetailCase { name = "core cloud", child = c => CoreCloud(c).childEmitter, detail = 0.01f, particles = 1 },
            new DetailCase { name = "triple A", child = c => c.tripleCloud.emitterA, detail = 0.2f, particles = 1 },
            new DetailCase { name = "triple B", child = c => c.tripleCloud.emitterB, detail = 0.2f, particles = 1 },
            new DetailCase { name = "triple C", child = c => c.tripleCloud.emitterC, detail = 0.2f, particles = 4 },
            new DetailCase { name = "fallout", child = c => c.fallout.childEmitter, detail = 0.3f, particles = 15 },
        };
        foreach (DetailCase c in cases)
        {
            BlastTest.NewScene();
            DetailCase row = c;
            BlastController controller = BlastTest.NewExplosion(b => b.detail = row.detail, "BlastCoreCloud");
            BlastTest.Frames(1);
            Expect.Equal(c.particles, BlastTest.Particles(c.child(controller)), c.name + " at detail " + c.detail);
        }
    }

    private static BlastCoreCloud CoreCloud(BlastController controller)
    {
        return (BlastCoreCloud)controller.GetComponent(typeof(BlastCoreCloud));
    }

    private struct ThresholdCase
    {
        public string name;
        public Func<BlastController, BlastEmitter> child;
        public bool fires;
    }

    public static void OnlyTheListedPartsHonourTheDetailThreshold()
    {
        ThresholdCase[] cases = {
            new ThresholdCase { name = "triple cloud", child = c => c.tripleCloud.emitterA, fires = false },
            new ThresholdCase { name = "ring", child = c => c.ring.emitterA, fires = false },
            new ThresholdCase { name = "haze", child = c => c.haze.childEmitter, fires = false },
            new ThresholdCase { name = "plume", child = c => c.plume.childEmitter, fires = true },
            new ThresholdCase { name = "fallout", child = c => c.fallout.childEmitter, fires = true },
            new ThresholdCase { name = "core cloud", child = c => CoreCloud(c).childEmitter, fires = true },
        };
        BlastTest.NewScene();
        BlastController controller = BlastTest.NewPreparedExplosion(null);
        BlastPart core = (BlastPart)controller.gameObject.AddComponent("BlastCoreCloud");
        core.Prepare();
        foreach (BlastPart part in controller.parts)
            part.minDetail = 2;
        core.minDetail = 2;
        controller.Explode();
        core.Explode();
        foreach (ThresholdCase c in cases)
            Expect.Equal(c.fires, BlastTest.Particles(c.child(controller)) > 0, c.name);
    }

    public static void PartsThatAreOffDoNotFire()
    {
        BlastTest.NewScene();
        BlastController controller = BlastTest.NewPreparedExplosion(null);
        foreach (BlastPart part in controller.parts)
            part.isOn = false;
        controller.Explode();
        Expect.Equal(0, BlastTest.Particles(controller.tripleCloud.emitterA), "triple cloud");
        Expect.Equal(0, BlastTest.Particles(controller.fallout.childEmitter), "fallout");
        Expect.Equal(0, BlastTest.Particles(controller.plume.childEmitter), "plume");
    }

    public static void AChildWhoseFlagIsOffIsConfiguredButNotFired()
    {
        BlastTest.NewScene();
        BlastController controller = BlastTest.NewPreparedExplosion(null);
        controller.tripleCloud.explodeB = false;
        controller.ring.explodeA = false;
        controller.Explode();
        Expect.Same(10.0f, controller.tripleCloud.emitterB.sizeMin, "B configured");
        Expect.Equal(0, BlastTest.Particles(controller.tripleCloud.emitterB), "B not fired");
        Expect.Equal(2, BlastTest.Particles(controller.tripleCloud.emitterA), "A fired");
        Expect.Equal(0, BlastTest.Particles(controller.ring.emitterA), "ring A not fired");
        Expect.Equal(2, BlastTest.Particles(controller.ring.emitterB), "ring B fired");
    }

    public static void RingBKeepsItsOwnTimeScale()
    {
        BlastTest.NewScene();
        BlastController controller = BlastTest.NewPreparedExplosion(c => c.duration = 6);
        controller.Explode();
        Expect.Same(2.0f, controller.ring.emitterA.timeScale, "A follows the controller");
        Expect.Same(1.0f, controller.ring.emitterB.timeScale, "B keeps its own");
        Vector3 position, velocity;
        Vector4 a, b;
        ExplosionTestHooks.ParticleAt(controller.ring.emitterA.emitter, 0, out position, out velocity, out a);
        ExplosionTestHooks.ParticleAt(controller.ring.emitterB.emitter, 0, out position, out velocity, out b);
        Expect.Near(8.0f, a.y, 1e-4f, "A lives duration x 0.5 x 2");
        Expect.Near(4.0f, b.y, 1e-4f, "B lives duration x 0.5");
    }

    private struct FacingCase
    {
        public string name;
        public Func<BlastController, BlastEmitter> child;
        public Vector3 localPosition;
    }

    public static void CameraFacingChildrenTurnToTheCameraFromWhereTheyStand()
    {
        FacingCase[] cases = {
            new FacingCase { name = "triple C", child = c => c.tripleCloud.emitterC, localPosition = new Vector3(0, 0, -1) },
            new FacingCase { name = "ring A", child = c => c.ring.emitterA, localPosition = new Vector3(0, 0, 1.5f) },
            new FacingCase { name = "ring B", child = c => c.ring.emitterB, localPosition = new Vector3(0, 0, 1.0f) },
        };
        BlastTest.NewScene(new Vector3(30, 0, 0));
        BlastController controller = BlastTest.NewExplosion();
        BlastTest.Frames(1);
        foreach (FacingCase c in cases)
        {
            Transform child = c.child(controller).transform;
            Expect.Near(c.localPosition, child.localPosition, 1e-5f, c.name + ": local position");
            Expect.Near(new Vector3(1, 0, 0), child.forward, 1e-4f, c.name + ": faces the camera");
        }
        Expect.Near(Vector3.zero, controller.tripleCloud.emitterA.transform.localPosition, 1e-5f, "A at offset x size");
    }

    public static void WithoutAMainCameraTheFacingPartsFailBeforeFiring()
    {
        BlastTest.NewScene();
        BlastController controller = BlastTest.NewPreparedExplosion(null);
        VeltoEngine.Object.DestroyImmediate(Camera.main.gameObject);
        Expect.Throws<NullReferenceException>(delegate { controller.tripleCloud.Explode(); }, "no camera");
        Expect.Equal(0, BlastTest.Particles(controller.tripleCloud.emitterA), "no child fired");
    }

    private struct FalloutCase
    {
        public float bias;
        public Vector3 expected;
    }

    // Horizontal extents divided by ln b, the vertical one multiplied; |ln b|
    // is kept at 0.1 or more, so a bias of 1 or near it stays finite.
    public static void TheFalloutVelocityFollowsTheUpwardBias()
    {
        Vector3 v = new Vector3(155, 155, 155);
        float ln2 = Mathf.Log(0.5f);
        FalloutCase[] cases = {
            new FalloutCase { bias = 0, expected = v },
            new FalloutCase { bias = -1, expected = v },
            new FalloutCase { bias = 0.5f, expected = new Vector3(155 / ln2, 155 * ln2, 155 / ln2) },
            new FalloutCase { bias = 1, expected = new Vector3(1550, 15.5f, 1550) },
            new FalloutCase { bias = 0.999f, expected = new Vector3(-1550, -15.5f, -1550) },
            new FalloutCase { bias = 1.001f, expected = new Vector3(1550, 15.5f, 1550) },
            new FalloutCase { bias = 0.95f, expected = new Vector3(-1550, -15.5f, -1550) },
            new FalloutCase { bias = 0.8f, expected = new Vector3(155 / Mathf.Log(0.8f), 155 * Mathf.Log(0.8f), 155 / Mathf.Log(0.8f)) },
        };
        foreach (FalloutCase c in cases)
            Expect.Near(c.expected, BlastFallout.BiasedVelocity(v, c.bias), 0.01f, "bias " + c.bias);

        BlastTest.NewScene();
        BlastController controller = BlastTest.NewPreparedExplosion(b => b.upwardBias = 1);
        controller.Explode();
        Vector3 position, velocity;
        Vector4 values;
        ExplosionTestHooks.ParticleAt(controller.fallout.childEmitter.emitter, 0, out position, out velocity, out values);
        Expect.True(!float.IsInfinity(velocity.x) && !float.IsNaN(velocity.x), "a bias of 1 gives finite particles");
        Expect.Same(1.0f, controller.fallout.childEmitter.upwardBias, "the bias is the controller's");
    }

    public static void TheFalloutFallsUnderAThirdOfGravityAndStaysWhereItWasMade()
    {
        BlastTest.NewScene();
        BlastController controller = BlastTest.NewPreparedExplosion(null);
        BlastEmitter e = controller.fallout.childEmitter;
        controller.fallout.offset = new Vector3(1, 2, 3);
        controller.Explode();
        Expect.Near(Physics.gravity / 3.0f, e.force, 1e-5f, "a third of gravity");
        Expect.Near(Vector3.zero, e.transform.localPosition, 1e-5f, "not moved at configuring");
        Vector4 animator;
        Vector3 force;
        ExplosionTestHooks.AnimatorValues(e.animator, out animator, out force);
        Expect.Near(Physics.gravity / 3.0f, force, 1e-5f, "the animator's force");
        Expect.Same(4.0f, controller.fallout.scaledDuration, "duration x time scale");
    }

    public static void TheCustomColoursFollowTheWorkingColour()
    {
        BlastTest.NewScene();
        BlastController controller = BlastTest.NewPreparedExplosion(null);
        controller.Explode();
        Color colour = controller.tripleCloud.color;
        Color[] a = controller.tripleCloud.emitterA.animator.colorAnimation;
        BlastTest.NearBytes(Color.Lerp(colour, new Color(1, 1, 1, 0.5f), 0.8f), a[0], "triple colour 0");
        BlastTest.NearBytes(colour, a[2], "triple colour 2");
        BlastTest.NearBytes(new Color(0.1f, 0.2f, 0.45f, 0), a[4], "triple colour 4");
        Color hazeColour = controller.haze.color;
        Color[] h = controller.haze.childEmitter.animator.colorAnimation;
        Color first = Color.Lerp(hazeColour, new Color(0.5f, 0.1f, 0.1f, 1), 0.5f);
        BlastTest.NearBytes(new Color(first.r, first.g, first.b, 0.9f), h[0], "haze colour 0");
        Color[] r = controller.ring.emitterB.animator.colorAnimation;
        BlastTest.NearBytes(new Color(0.2f, 0.2f, 0.2f, 0.7f), r[1], "ring colour 1");
        Color[] c = controller.tripleCloud.emitterC.animator.colorAnimation;
        BlastTest.NearBytes(new Color(0.1f, 0.1f, 0.1f, 0.42f), c[0], "smoke fades its own colour");
    }
}
