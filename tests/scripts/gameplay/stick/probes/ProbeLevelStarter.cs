using VeltoEngine;

// Level 0 of a stick probe bundle: loads level 1 in its first update, so
// that the probed level starts on the rotated (landscape) screen, which the
// player sets up after its first frame.
public class ProbeLevelStarter : MonoBehaviour
{
    void Update()
    {
        Application.LoadLevel(1);
        enabled = false;
    }
}
