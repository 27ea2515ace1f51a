using VeltoEngine;

// Switches the target's game object off when the scene starts (an object
// shown only while the level is laid out).
public class DeactivateOnStart : MonoBehaviour
{
    public Component target;

    public void Start()
    {
        target.gameObject.active = false;
    }
}
