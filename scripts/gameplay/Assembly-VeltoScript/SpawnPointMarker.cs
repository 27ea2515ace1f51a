using VeltoEngine;

// Draws a sphere at its own and every active descendant's position in the
// gizmo pass, so that spawn and route points can be seen.
public class SpawnPointMarker : MonoBehaviour
{
    public Color gizmoColor;
    public bool showGizmos = true;

    void OnDrawGizmos()
    {
        if (!showGizmos)
            return;
        foreach (Component point in gameObject.GetComponentsInChildren(typeof(Transform)))
        {
            Gizmos.color = gizmoColor;
            Gizmos.DrawSphere(point.transform.position, 1.0f);
        }
    }
}
