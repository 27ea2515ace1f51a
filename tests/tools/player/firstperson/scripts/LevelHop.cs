using VeltoEngine;

// Loads the level of the build index when the key goes down.
public class LevelHop : MonoBehaviour
{
    public string key = "h";
    public int level = 1;

    void Update()
    {
        if (Input.GetKeyDown(key))
            Application.LoadLevel(level);
    }
}
