using VeltoEngine;

// Says that the waves of its game object are announced. The wave director
// adds it to its own game object by class name when the level starts.
public class WaveAnnouncer : MonoBehaviour
{
    void Start()
    {
        Debug.Log(name + ": wave announcer started");
    }
}
