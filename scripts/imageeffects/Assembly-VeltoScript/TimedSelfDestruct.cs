using VeltoEngine;

// Destroys its game object delay seconds after it starts; with
// releaseChildren its children are detached first and live on.
public class TimedSelfDestruct : MonoBehaviour
{
    public float delay = 1.0f;
    public bool releaseChildren = false;

    void Start()
    {
        Invoke("DestroySelf", delay);
    }

    public void DestroySelf()
    {
        if (releaseChildren)
            transform.DetachChildren();
        Destroy(gameObject, 0.0f);
    }
}
