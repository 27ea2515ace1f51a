using VeltoEngine;

// Shows the player's health as one of eleven pictures on its object's GUI
// texture: entry 0 full health, entry 10 an empty bar.
public class HealthBar : MonoBehaviour
{
    public Texture[] healthTextures;

    // Health from 0 to 100: 100 shows entry 0, 95 entry 1, 50 entry 5 and 9
    // to 0 entry 10 (tenths of the health, computed in double precision and
    // truncated).
    public void SetHealth(int health)
    {
        int level = (int)((double)health / 100.0 * 10.0);
        guiTexture.texture = healthTextures[10 - level];
    }
}
