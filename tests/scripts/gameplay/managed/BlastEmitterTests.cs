using System;
using VeltoEngine;

// The burst emitter: its engine components, the number and values of the
// particles of a burst, the size curve, the colours and the start delay.
public static class BlastEmitterTests
{
    // A burst emitter alone on an object at the position (no controller needed).
    private static BlastEmitter NewEmitter(Vector3 position)
    {
        GameObject owner = new GameObject("Emitter");
        owner.transform.position = position;
        return (BlastEmitter)owner.AddComponent(ExplosionNames.Emitter);
    }

    public static void AwakeAddsTheEngineParticleSystemSwitchedOff()
    {
        BlastTest.NewScene();
        BlastEmitter e = NewEmitter(Vector3.zero);
        Expect.True(e.emitter != null && e.particleRenderer != null && e.animator != null, "three components");
        Expect.Equal(13, ExplosionTestHooks.HideFlagsOf(e.emitter), "emitter hidden");
        Expect.Equal(13, ExplosionTestHooks.HideFlagsOf(e.particleRenderer), "renderer hidden");
        Expect.Equal(13, ExplosionTestHooks.HideFlagsOf(e.animator), "animator hidden");
        Expect.False(e.emitter.emit, "never emits by itself");
        Vector4 animator;
        Vector3 force;
        ExplosionTestHooks.AnimatorValues(e.animator, out animator, out force);
        Expect.Same(0.1300004f, animator.x, "damping");
        Expect.Same(20.0f, animator.y, "size growth");
        Vector4 renderer;
        ExplosionTestHooks.RendererValues(e.particleRenderer, out renderer);
        Expect.Same(2.0f, renderer.y, "largest particle");
        Expect.Equal(0, ExplosionTestHooks.ParticleCount(e.emitter), "nothing emitted");
    }

    private struct CountCase
    {
        public float count;
        public float detail;
        public int particles;
    }

    public static void ABurstEmitsCountTimesDetailParticlesAndNeverNone()
    {
        CountCase[] cases = {
            new CountCase { count = 2, detail = 0.3f, particles = 1 },
            new CountCase { count = 2.9f, detail = 1, particles = 2 },
            new CountCase { count = 50, detail = 0.5f, particles = 25 },
            new CountCase { count = 0, detail = 1, particles = 1 },
            new CountCase { count = 4, detail = 3, particles = 12 },
        };
        foreach (CountCase c in cases)
        {
            BlastTest.NewScene();
            BlastEmitter e = NewEmitter(Vector3.zero);
            e.count = c.count;
            e.detail = c.detail;
            e.Explode();
            Expect.Equal(c.particles, BlastTest.Particles(e), "count " + c.count + " detail " + c.detail);
        }
    }

    public static void EachParticleStaysWithinItsRanges()
    {
        BlastTest.NewScene();
        Vector3 centre = new Vector3(3, 4, 5);
        BlastEmitter e = NewEmitter(centre);
        e.count = 40;
        e.size = 2;
        e.radiusScale = 1.5f;
        e.sizeMin = 3;
        e.sizeVariation = 2;
        e.duration = 2;
        e.durationVariation = 1;
        e.timeScale = 0.5f;
        e.velocity = new Vector3(4, 2, 1);
        e.angularVelocity = 90;
        e.Explode();
        Expect.Equal(40, BlastTest.Particles(e), "forty");
        for (int i = 0; i < 40; i++)
        {
            Vector3 position, velocity;
            Vector4 values;
            ExplosionTestHooks.ParticleAt(e.emitter, i, out position, out velocity, out values);
            string what = "particle " + i;
            Expect.True((position - centre).magnitude <= 3.0001f, what + ": inside size x radius scale");
            Expect.True(Mathf.Abs(velocity.x) <= 8.0001f && Mathf.Abs(velocity.y) <= 4.0001f &&
                Mathf.Abs(velocity.z) <= 2.0001f, what + ": velocity extents times size");
            Expect.True(values.x >= 6 - 1e-4f && values.x <= 10 + 1e-4f, what + ": size from size x (min + variation)");
            Expect.True(values.y >= 1 - 1e-4f && values.y <= 1.5f + 1e-4f, what + ": energy scaled by time");
            Expect.True(Mathf.Abs(values.z) <= 1.0f * (float)Math.PI / 180.0f + 1e-5f, what + ": rotation of at most a degree");
            Expect.True(Mathf.Abs(values.w) <= (float)Math.PI / 2.0f + 1e-4f, what + ": spin within the speed");
        }
    }

    private struct BiasCase
    {
        public float bias;
        public bool noneDownward;
    }

    public static void TheUpwardBiasTurnsDownwardVelocitiesUp()
    {
        BiasCase[] cases = {
            new BiasCase { bias = 0, noneDownward = false },
            new BiasCase { bias = 0.5f, noneDownward = true },
            new BiasCase { bias = 1, noneDownward = true },
        };
        Vector3[] unbiased = null;
        foreach (BiasCase c in cases)
        {
            BlastTest.NewScene();
            BlastEmitter e = NewEmitter(Vector3.zero);
            e.count = 30;
            e.velocity = new Vector3(1, 10, 1);
            e.upwardBias = c.bias;
            e.Explode();
            bool downward = false;
            Vector3[] velocities = new Vector3[30];
            for (int i = 0; i < 30; i++)
            {
                Vector3 position;
                Vector4 values;
                ExplosionTestHooks.ParticleAt(e.emitter, i, out position, out velocities[i], out values);
                downward |= velocities[i].y < -1e-6f;
            }
            Expect.Equal(!c.noneDownward, downward, "bias " + c.bias + ": downward velocities");
            if (unbiased == null)
            {
                unbiased = velocities;
                continue;
            }
            for (int i = 0; i < 30; i++)
            {
                float y = unbiased[i].y;
                Expect.Near(y + 2 * Mathf.Abs(y) * c.bias, velocities[i].y, 1e-4f, "bias " + c.bias + ": y + 2|y|b");
            }
        }
    }

    private struct CurveCase
    {
        public float t;
        public float curve;
        public float growth;
    }

    public static void TheSizeGrowthFollowsTheEasingCurve()
    {
        CurveCase[] cases = {
            new CurveCase { t = 0, curve = 0.1f, growth = 38.57f },
            new CurveCase { t = 0.5f, curve = 0.64f, growth = 0.688f },
            new CurveCase { t = 1, curve = 0.775f, growth = 0.22f },
        };
        BlastTest.NewScene();
        BlastEmitter e = NewEmitter(Vector3.zero);
        foreach (CurveCase c in cases)
        {
            Expect.Near(c.curve, e.SizeCurve(c.t), 1e-4f, "curve at " + c.t);
            e.startTime = Time.time - c.t;
            BlastTest.Send(e, "Update");
            Expect.Near(c.growth, BlastTest.SizeGrow(e), 0.01f, "growth at " + c.t);
        }
        e.animateSize = false;
        e.sizeGrow = 7;
        BlastTest.Send(e, "Update");
        Expect.Same(7.0f, BlastTest.SizeGrow(e), "the fixed growth without the curve");
    }

    public static void TheAnimationColoursFadeTheColourOrAreTheCustomOnes()
    {
        BlastTest.NewScene();
        BlastEmitter e = NewEmitter(Vector3.zero);
        e.color = new Color(0.2f, 0.4f, 0.6f, 0.8f);
        e.Explode();
        Color[] colours = e.animator.colorAnimation;
        float[] alphas = { 0.56f, 0.8f, 0.4f, 0.24f, 0.0f };
        for (int i = 0; i < 5; i++)
            BlastTest.NearBytes(new Color(0.2f, 0.4f, 0.6f, alphas[i]), colours[i], "faded colour " + i);

        e.useCustomColors = true;
        e.customColors = new Color[] { Color.red, Color.white, Color.black, Color.yellow, Color.gray };
        e.Explode();
        colours = e.animator.colorAnimation;
        for (int i = 0; i < 5; i++)
            BlastTest.NearBytes(e.customColors[i], colours[i], "custom colour " + i);
    }

    public static void ADelayedBurstWaitsButSetsTheSpaceAndModeAtOnce()
    {
        BlastTest.NewScene();
        BlastEmitter e = NewEmitter(Vector3.zero);
        e.delayMin = 0.5f;
        e.delayMax = 0.5f;
        e.useWorldSpace = false;
        e.renderMode = 3;
        e.Explode();
        Vector4 renderer;
        ExplosionTestHooks.RendererValues(e.particleRenderer, out renderer);
        Expect.False(e.emitter.useWorldSpace, "space at once");
        Expect.Same(3.0f, renderer.x, "render mode at once");
        Expect.True(e.pending, "pending");
        Expect.Equal(0, BlastTest.Particles(e), "no particles yet");
        BlastTest.Run(0.25f);
        Expect.Equal(0, BlastTest.Particles(e), "none before the delay");
        BlastTest.Run(0.3125f);
        Expect.Equal(1, BlastTest.Particles(e), "the burst after the delay");
        Expect.False(e.pending, "no longer pending");
        Expect.Same(0.0f, e.delayLeft, "delay cleared");
    }

    public static void AnEmitterThatIsOffDoesNothing()
    {
        BlastTest.NewScene();
        BlastEmitter e = NewEmitter(Vector3.zero);
        e.isOn = false;
        e.delayMax = 1;
        e.useWorldSpace = false;
        e.Explode();
        Expect.False(e.pending, "no delay drawn");
        Expect.True(e.emitter.useWorldSpace, "nothing applied");
        Expect.Equal(0, BlastTest.Particles(e), "no particles");
    }
}
