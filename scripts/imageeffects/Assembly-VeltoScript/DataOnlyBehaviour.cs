using VeltoEngine;

// Public data a scene may attach to a game object; no code reads it.
public class DataOnlyBehaviour : MonoBehaviour
{
    public float value;
    public string label;
    public Vector3 offset;

    public DataOnlyBehaviour()
        : base()
    {
    }
}
