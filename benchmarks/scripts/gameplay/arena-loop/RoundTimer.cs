using VeltoEngine;

// Loads level 0 again at every multiple of roundFrames engine frames, from
// whichever level holds it: the game benchmark's long play fights the arena
// in rounds of a fixed length, each from a fresh load, in step with its
// touch script repeated every roundFrames frames.
public class RoundTimer : MonoBehaviour
{
    public int roundFrames = 1200;

    void Update()
    {
        if (Time.frameCount % roundFrames == 0)
            Application.LoadLevel(0);
    }
}
