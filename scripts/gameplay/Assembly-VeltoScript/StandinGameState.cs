using VeltoEngine;

// Stand-in for the global game state until it lands: the two fields the
// spawn zones read.
public class GameState : MonoBehaviour
{
    public static int stage = 1;
    public static bool stageCleared = false;
}
