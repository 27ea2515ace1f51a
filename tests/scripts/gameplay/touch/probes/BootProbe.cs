using VeltoEngine;

// Level 0 of the buttons bundle: selects weapon 1, so that the buttons level
// starts with it, and loads level 1 at its first frame, so that the buttons
// measure their rectangles on the landscape screen.
public class BootProbe : MonoBehaviour
{
    public void Update()
    {
        GameState.weaponIndex = 1;
        GameState.firing = false;
        Application.LoadLevel(1);
    }
}
