using System.Runtime.CompilerServices;
using VeltoEngine;

// Internal calls of the test binary (EngineApiTests.cpp): values filled by
// native code as the engine fills them during play, and the script random
// generator's seed.
public static class EngineTestHooks
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern Bounds MakeBounds(ref Vector3 center, ref Vector3 extents);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern Ray MakeRay(ref Vector3 origin, ref Vector3 direction);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern BoneWeight MakeBoneWeight(ref Vector4 weights, int bone0, int bone1, int bone2, int bone3);

    // Element i: point (i, 2i, 3i), normal (0, 1, 0), distance i, and a new
    // collider whose instance ID is 1000 + i, stored through the value-copy
    // barrier; nothing else references the colliders.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void FillHitsWithNewColliders(RaycastHit[] hits);

    // The stored instance ID of an engine object handle.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int InstanceIDOf(Object handle);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SeedScriptRandom(uint seed);

    // The releases finalizers queued for the main thread, and running them.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int QueuedFinalizerReleases();

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void ProcessFinalizerReleases();
}
