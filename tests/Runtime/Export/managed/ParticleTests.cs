using System;
using System.Runtime.CompilerServices;
using VeltoEngine;

// Internal calls of the test binary (SceneBindingTests.cpp): the native
// state of the particle components as text.
public static class ParticleTestHooks
{
    // "count=N" and, with particles, the first one's rotation, angular
    // velocity, energies, size and colour bytes.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern string DescribeEmitter(ParticleEmitter emitter);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern string DescribeAnimator(ParticleAnimator animator);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern string DescribeRenderer(ParticleRenderer renderer);

    // Emits count particles natively.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void Fill(ParticleEmitter emitter, int count);
}

public static class ParticleTests
{
    private static GameObject MakeSystem()
    {
        SceneTestHooks.ClearScene();
        GameObject system = new GameObject("Sparks");
        system.AddComponent("EllipsoidParticleEmitter");
        system.AddComponent("ParticleAnimator");
        system.AddComponent("ParticleRenderer");
        return system;
    }

    public static void TheComponentsAreReachedFromTheGameObject()
    {
        GameObject system = MakeSystem();
        Expect.True(system.particleEmitter != null, "GameObject.particleEmitter");
        Expect.True(system.transform.particleEmitter == system.particleEmitter, "Component.particleEmitter");
        Expect.True(system.GetComponent(typeof(ParticleAnimator)) is ParticleAnimator, "the animator");
        Expect.True(system.GetComponent(typeof(ParticleRenderer)) is ParticleRenderer, "the renderer");
        Expect.True(system.renderer is ParticleRenderer, "the renderer is the game object's renderer");
    }

    public static void EmissionAndSpaceSwitch()
    {
        ParticleEmitter emitter = MakeSystem().particleEmitter;
        Expect.True(emitter.emit, "emits by default");
        emitter.emit = false;
        Expect.False(emitter.emit, "switched off");
        Expect.True(emitter.useWorldSpace, "world space by default");
        emitter.useWorldSpace = false;
        Expect.False(emitter.useWorldSpace, "local space");
    }

    public static void EmitStoresExactlyTheGivenParticle()
    {
        ParticleEmitter emitter = MakeSystem().particleEmitter;
        emitter.Emit(new Vector3(1, 2, 3), new Vector3(0, 1, 0), 0.5f, 2.0f, new Color(1.5f, 0.5f, -0.2f, 1), 90.0f, 0.0f);
        Expect.Equal("count=1 rotation=1.570796 angular=0.000000 energy=2.000000/2.000000 size=0.500000 color=255,128,0,255",
            ParticleTestHooks.DescribeEmitter(emitter), "a quarter turn, colour clamped to bytes");
    }

    public static void AFullEmitterDropsTheParticle()
    {
        ParticleEmitter emitter = MakeSystem().particleEmitter;
        ParticleTestHooks.Fill(emitter, 16249);
        emitter.Emit(Vector3.zero, Vector3.zero, 1, 1, Color.white, 0, 0);
        Expect.True(ParticleTestHooks.DescribeEmitter(emitter).StartsWith("count=16250 "), "16249 takes one more");
        emitter.Emit(Vector3.zero, Vector3.zero, 1, 1, Color.white, 0, 0);
        Expect.True(ParticleTestHooks.DescribeEmitter(emitter).StartsWith("count=16250 "), "a full emitter drops it");
    }

    public static void AnimatorSettersStoreTheirValues()
    {
        ParticleAnimator animator = (ParticleAnimator)MakeSystem().GetComponent(typeof(ParticleAnimator));
        animator.force = new Vector3(0, -2, 0);
        animator.damping = 0.5f;
        animator.sizeGrow = 1.5f;
        Expect.Equal("force=(0.00, -2.00, 0.00) damping=0.50 sizeGrow=1.50", ParticleTestHooks.DescribeAnimator(animator), "stored");
    }

    public static void ColourAnimationIsAlwaysFiveColours()
    {
        ParticleAnimator animator = (ParticleAnimator)MakeSystem().GetComponent(typeof(ParticleAnimator));
        Color[] colors = animator.colorAnimation;
        Expect.Equal(5, colors.Length, "five colours");
        Expect.Same(new Color(1, 1, 1, 10.0f / 255.0f), colors[0], "the default birth colour");
        colors[0] = Color.red;
        Expect.Same(new Color(1, 1, 1, 10.0f / 255.0f), animator.colorAnimation[0], "a fresh array: changing it changes nothing");
        animator.colorAnimation = new Color[] { new Color(1.5f, -0.2f, 0, 1), Color.white, Color.white, Color.white, new Color(0, 0, 0, 0) };
        Expect.Same(new Color(1, 0, 0, 1), animator.colorAnimation[0], "1.5 stored as 255, -0.2 as 0");
        Expect.Same(new Color(0, 0, 0, 0), animator.colorAnimation[4], "the death colour");
        try {
            animator.colorAnimation = new Color[4];
            Expect.Fail("four colours accepted");
        } catch (VeltoException e) {
            Expect.Equal(" Array needs to contain exactly 5 Colors for colorAnimation.", e.Message, "message");
        }
        Expect.Throws<NullReferenceException>(() => { animator.colorAnimation = null; }, "a null array");
        Expect.Same(new Color(1, 0, 0, 1), animator.colorAnimation[0], "nothing changed");
    }

    public static void TheLengthIsCheckedBeforeTheAnimatorIsResolved()
    {
        GameObject system = MakeSystem();
        ParticleAnimator animator = (ParticleAnimator)system.GetComponent(typeof(ParticleAnimator));
        VeltoEngine.Object.DestroyImmediate(system);
        try {
            animator.colorAnimation = new Color[6];
            Expect.Fail("six colours accepted");
        } catch (VeltoException e) {
            Expect.Equal(" Array needs to contain exactly 5 Colors for colorAnimation.", e.Message, "a destroyed animator gives the same error");
        }
        Expect.Throws<NullReferenceException>(() => { animator.colorAnimation = new Color[5]; }, "then the animator");
        Expect.Throws<NullReferenceException>(() => { Color[] unused = animator.colorAnimation; }, "getter");
        Expect.Throws<NullReferenceException>(() => { animator.damping = 1; }, "damping");
    }

    public static void RendererSettersStoreWithoutChecks()
    {
        ParticleRenderer renderer = (ParticleRenderer)MakeSystem().GetComponent(typeof(ParticleRenderer));
        renderer.particleRenderMode = ParticleRenderMode.Stretch;
        renderer.maxParticleSize = 0.5f;
        Expect.Equal("mode=3 maxSize=0.50", ParticleTestHooks.DescribeRenderer(renderer), "stored");
        renderer.particleRenderMode = (ParticleRenderMode)42;
        renderer.maxParticleSize = -1.0f;
        Expect.Equal("mode=42 maxSize=-1.00", ParticleTestHooks.DescribeRenderer(renderer), "stored unchanged");
    }

    public static void DestroyedComponentsRaiseNullReference()
    {
        GameObject system = MakeSystem();
        ParticleEmitter emitter = system.particleEmitter;
        ParticleRenderer renderer = (ParticleRenderer)system.GetComponent(typeof(ParticleRenderer));
        VeltoEngine.Object.DestroyImmediate(system);
        Expect.Throws<NullReferenceException>(() => { bool unused = emitter.emit; }, "emit");
        Expect.Throws<NullReferenceException>(() => { emitter.useWorldSpace = true; }, "useWorldSpace");
        Expect.Throws<NullReferenceException>(() => emitter.Emit(Vector3.zero, Vector3.zero, 1, 1, Color.white, 0, 0), "Emit");
        Expect.Throws<NullReferenceException>(() => { renderer.maxParticleSize = 1; }, "maxParticleSize");
    }
}
