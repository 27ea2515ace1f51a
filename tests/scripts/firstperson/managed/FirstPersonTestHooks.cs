using System.Runtime.CompilerServices;
using VeltoEngine;

// What the tests ask of the engine beyond the scripts' API
// (FirstPersonScriptTests.cpp): frames of 1/32 s, touches in screen pixels
// (origin bottom left), the screen size, animations with named clips, box
// sizes, silent clips, audio state, the time scale and an empty scene.
public static class FirstPersonTestHooks
{
    public const float Step = 1.0f / 32.0f;

    public const int Began = 0;
    public const int Moved = 1;
    public const int Ended = 3;

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void Frames(int count);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void Touch(int finger, int phase, float x, float y, int tapCount);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetScreen(int width, int height);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void AddAnimation(GameObject gameObject, string[] clipNames);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetBoxSize(Collider box, Vector3 size);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern AudioClip MakeClip(float seconds);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int OneShotCount(AudioSource source);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool IsPlaying(AudioSource source);

    // A behaviour's or a renderer's switch.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool IsEnabled(Component component);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool UsesGravity(Rigidbody body);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern AudioClip ClipOf(AudioSource source);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern float CullDistance(Camera camera, int layer);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetTimeScale(float scale);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void ClearScene();

    // A static box (no rigidbody) of the size, centred at the position.
    public static GameObject Box(string name, Vector3 position, Vector3 size)
    {
        GameObject box = new GameObject(name);
        box.transform.position = position;
        SetBoxSize((Collider)box.AddComponent("BoxCollider"), size);
        return box;
    }

    // The statics the spawners and walkers share, as a run starts them.
    public static void ResetSpawnerStatics()
    {
        EnemySpawner.routes.Clear();
        EnemySpawner.liveWalkers = 0;
        EnemySpawner.voiceCooldown = 0.0f;
    }
}

// Counts the messages the motor sends to its game object.
public class MotorMessageProbe : MonoBehaviour
{
    public int leaveGround;
    public int landing;
    public int jump;
    public int externalVelocity;

    void OnFall() { leaveGround += 1; }
    void OnLand() { landing += 1; }
    void OnJump() { jump += 1; }
    void OnExternalVelocity() { externalVelocity += 1; }
}

// Counts the damage messages its game object receives.
public class DamageProbe : MonoBehaviour
{
    public int hits;

    void Die() { hits += 1; }
}

// Moves and turns its game object every fixed step: a moving platform.
public class PlatformMover : MonoBehaviour
{
    public Vector3 velocity;
    public float yawSpeed;

    void FixedUpdate()
    {
        transform.position += velocity * Time.deltaTime;
        transform.Rotate(0.0f, yawSpeed * Time.deltaTime, 0.0f);
    }
}
