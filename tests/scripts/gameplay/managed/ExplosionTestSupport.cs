using System;
using System.Reflection;
using System.Runtime.CompilerServices;
using VeltoEngine;

// Internal calls of the test binary (ExplosionTests.cpp).
public static class ExplosionTestHooks
{
    // One pass of the scripts, seconds after the last (Start, fixed steps with
    // physics, Update, LateUpdate, delayed destruction).
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void Frame(float seconds);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void StepPhysics();

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SeedRandom(int seed);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetImageEffects(bool supported);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void ClearScene();

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int ParticleCount(ParticleEmitter emitter);

    // values: size, start energy, rotation (radians), angular velocity (radians per second).
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void ParticleAt(ParticleEmitter emitter, int index, out Vector3 position, out Vector3 velocity,
        out Vector4 values);

    // values: damping, size growth.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void AnimatorValues(ParticleAnimator animator, out Vector4 values, out Vector3 force);

    // values: render mode, largest particle size.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void RendererValues(ParticleRenderer renderer, out Vector4 values);

    // The first material as set (no instance made).
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern Material MaterialOf(Renderer renderer);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int HideFlagsOf(VeltoEngine.Object target);

    // values: type, range.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void LightValues(Light light, out Vector4 values, out Color color);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool IsEnabled(Behaviour behaviour);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void VectorOf(Material material, string name, out Vector4 value);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern float FloatOf(Material material, string name);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern Texture TextureOf(Material material, string name);

    // scale x, scale y, offset x, offset y.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void ScaleOffsetOf(Material material, string name, out Vector4 value);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern AudioClip MakeClip(int frames);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int OneShotCount(AudioSource source);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern AudioClip LastOneShotClip(AudioSource source);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern float Pitch(AudioSource source);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetTimeScale(float scale);
}

// Counts the push messages an explosion's object receives.
public class PushReceiver : MonoBehaviour
{
    public int pushes;

    private void OnBlastPush()
    {
        pushes++;
    }
}

// Shared steps of the explosion tests: a fresh scene with a main camera, and
// explosions made as a level would hold them.
public static class BlastTest
{
    public const float Step = 1.0f / 32.0f;

    private const BindingFlags kAnyInstance = BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic;

    // An empty scene with the main camera at the position, looking along +z.
    public static Camera NewScene(Vector3 cameraPosition)
    {
        ExplosionTestHooks.ClearScene();
        ExplosionTestHooks.SetImageEffects(true);
        ExplosionTestHooks.SetTimeScale(1.0f);
        ExplosionTestHooks.SeedRandom(7);
        GameObject camera = new GameObject("Main Camera");
        camera.tag = "MainCamera";
        camera.transform.position = cameraPosition;
        return (Camera)camera.AddComponent("Camera");
    }

    public static Camera NewScene()
    {
        return NewScene(new Vector3(0.0f, 0.0f, -40.0f));
    }

    // An explosion object with the given scene-placed parts (added in order)
    // and then the controller, configured before it wakes. The controller's
    // Start (and so its explosion) runs in the next Frame.
    public static BlastController NewExplosion(Action<BlastController> configure, params string[] sceneParts)
    {
        GameObject blast = new GameObject("Explosion");
        blast.active = false;
        for (int i = 0; i < sceneParts.Length; i++)
            blast.AddComponent(sceneParts[i]);
        BlastController controller = (BlastController)blast.AddComponent(ExplosionNames.Controller);
        if (configure != null)
            configure(controller);
        blast.active = true;
        return controller;
    }

    public static BlastController NewExplosion()
    {
        return NewExplosion(null);
    }

    // A controller that does not explode on start, prepared and set once.
    public static BlastController NewPreparedExplosion(Action<BlastController> configure)
    {
        BlastController controller = NewExplosion(delegate(BlastController c) {
            c.explodeOnStart = false;
            if (configure != null)
                configure(c);
        });
        controller.ApplySettings();
        return controller;
    }

    public static void Frames(int count)
    {
        for (int i = 0; i < count; i++)
            ExplosionTestHooks.Frame(Step);
    }

    // Runs frames of Step until the seconds have passed.
    public static void Run(float seconds)
    {
        Frames((int)Math.Round(seconds / Step));
    }

    // Calls a method of the object by name, whatever its access.
    public static object Send(object target, string method, params object[] arguments)
    {
        for (Type type = target.GetType(); type != null; type = type.BaseType)
        {
            MethodInfo info = type.GetMethod(method, kAnyInstance | BindingFlags.DeclaredOnly);
            if (info == null)
                continue;
            try
            {
                return info.Invoke(target, arguments);
            }
            catch (TargetInvocationException e)
            {
                throw e.InnerException;
            }
        }
        throw new MissingMethodException(target.GetType().Name, method);
    }

    public static int Particles(BlastEmitter emitter)
    {
        return ExplosionTestHooks.ParticleCount(emitter.emitter);
    }

    public static float SizeGrow(BlastEmitter emitter)
    {
        Vector4 values;
        Vector3 force;
        ExplosionTestHooks.AnimatorValues(emitter.animator, out values, out force);
        return values.y;
    }

    public static string Kinds(BlastPart[] parts)
    {
        string text = "";
        for (int i = 0; i < parts.Length; i++)
            text += (i == 0 ? "" : " ") + parts[i].GetType().Name;
        return text;
    }

    public static void Near(Color expected, Color actual, string what)
    {
        Near(expected, actual, 1e-4f, what);
    }

    // The engine keeps particle and animation colours as bytes.
    public static void NearBytes(Color expected, Color actual, string what)
    {
        Near(expected, actual, 0.5f / 255.0f + 1e-4f, what);
    }

    private static void Near(Color expected, Color actual, float tolerance, string what)
    {
        Expect.Near(new Vector3(expected.r, expected.g, expected.b), new Vector3(actual.r, actual.g, actual.b),
            tolerance, what);
        Expect.Near(expected.a, actual.a, tolerance, what + " a");
    }
}
