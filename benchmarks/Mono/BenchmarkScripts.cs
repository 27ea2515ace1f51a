using VeltoEngine;

// A script whose per-frame method does nothing: what remains is the cost of
// calling it.
public class EmptyUpdate : MonoBehaviour
{
    void Update()
    {
    }
}
