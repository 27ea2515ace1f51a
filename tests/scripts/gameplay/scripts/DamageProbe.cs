using VeltoEngine;

// Receives the damage message (the walkers' Die with the damage) and keeps
// what came: how many messages and the last damage.
public class DamageProbe : MonoBehaviour
{
    public int messages = 0;
    public float damage = -1.0f;

    public void Die(float amount)
    {
        ++messages;
        damage = amount;
    }
}
