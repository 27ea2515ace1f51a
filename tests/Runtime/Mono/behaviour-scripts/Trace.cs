using System.Runtime.CompilerServices;
using VeltoEngine;

// The call trace the behaviour tests read (kept natively, beside the frame markers).
public static class Trace
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void Add(string entry);

    // Script behaviours waiting to be freed at the end of the running script call.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int DeferredCount();
}

// What a coroutine yields, by name.
public static class Yields
{
    public static object Make(string kind)
    {
        switch (kind)
        {
            case "seconds": return new WaitForSeconds(0.5f);
            case "zero seconds": return new WaitForSeconds(0.0f);
            case "fixed": return new WaitForFixedUpdate();
            case "end of frame": return new WaitForEndOfFrame();
            case "other object": return "text";
            default: return null;
        }
    }
}

public static class Collector
{
    public static void CollectAndFinalize()
    {
        System.GC.Collect();
        System.GC.WaitForPendingFinalizers();
    }
}
