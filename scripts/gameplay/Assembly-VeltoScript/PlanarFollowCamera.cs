using VeltoEngine;

// Follows a target in world x and y with critically damped smoothing and never
// changes its own z: a side-on view.
public class PlanarFollowCamera : MonoBehaviour
{
    public Transform target;
    public float smoothTime = 0.3f;
    public Transform ownTransform;
    // The damping velocities of x and y.
    public Vector2 followVelocity;

    void Start()
    {
        ownTransform = transform;
    }

    void LateUpdate()
    {
        Vector3 position = ownTransform.position;
        position.x = Mathf.DampTowards(ownTransform.position.x, target.position.x, ref followVelocity.x, smoothTime);
        ownTransform.position = position;

        position = ownTransform.position;
        position.y = Mathf.DampTowards(ownTransform.position.y, target.position.y, ref followVelocity.y, smoothTime);
        ownTransform.position = position;
    }
}
