using VeltoEngine;

// Glues its object to a target's position and, with matchForward, to the
// target's facing. Runs after the frame's movers (late update).
public class TargetFollower : MonoBehaviour
{
    public Transform target;
    public bool matchForward = false;
    public Transform ownTransform;

    void Start()
    {
        ownTransform = transform;
    }

    void LateUpdate()
    {
        ownTransform.position = target.position;
        if (matchForward)
            ownTransform.forward = target.forward;
    }
}
