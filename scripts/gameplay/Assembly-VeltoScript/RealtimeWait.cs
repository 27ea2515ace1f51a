using System.Collections;
using VeltoEngine;

// A wait in real seconds, which also ends while the game's time scale is 0
// (a paused game). Nothing in the game waits on it; it is there for scripts
// that need a pause-proof wait.
public class RealtimeWait : MonoBehaviour
{
    // A coroutine for the caller to start or yield; the end time is taken when
    // it is first stepped.
    public static IEnumerator WaitForRealSeconds(float time)
    {
        float end = Time.realtimeSinceStartup + time;
        while (Time.realtimeSinceStartup < end)
            yield return null;
    }
}
