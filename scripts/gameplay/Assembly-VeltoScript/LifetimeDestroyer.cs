using VeltoEngine;

// Destroys its game object once lifetime seconds of game time have run out;
// the request repeats each frame until the object is gone.
public class LifetimeDestroyer : MonoBehaviour
{
    // Seconds left.
    public float lifetime = 0.0f;

    void Update()
    {
        lifetime -= Time.deltaTime;
        if (lifetime < 0.0f)
            Destroy(gameObject);
    }
}
