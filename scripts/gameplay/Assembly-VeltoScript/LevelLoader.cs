using System.Collections;
using VeltoEngine;

// Shows its level for three seconds, then loads level 1. In the start-up
// level (level 0) it leads to the menu.
public class LevelLoader : MonoBehaviour
{
    public const int NextLevelIndex = 1;

    public IEnumerator Start()
    {
        yield return new WaitForSeconds(3.0f);
        Application.LoadLevel(NextLevelIndex);
    }
}
