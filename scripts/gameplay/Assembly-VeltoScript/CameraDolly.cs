using VeltoEngine;

// Slides a camera along its own forward axis by zoom (set by the scene and by
// other scripts, the pinch gesture among them) and pulls it in front of
// obstacles between lineOrigin and its wanted place. Offsets are in the
// parent's space: the camera must have a parent. A positive zoom moves the
// camera forward.
public class CameraDolly : MonoBehaviour
{
    // Every layer but 2 (ignore ray casts) and 8 (the player's own).
    const int kObstacleLayers = -261;

    public Transform lineOrigin;
    public float zoom = 0.0f;
    public float zoomMin = -5.0f;
    public float zoomMax = 5.0f;
    // Smoothing time of zoom changes in seconds.
    public float seekTime = 1.0f;
    // False: moves forward are applied at once and only moves back smoothed.
    public bool smoothForward = false;
    public Transform ownTransform;
    // The zero-zoom place, taken once at start.
    public Vector3 restLocalPosition;
    public float currentZoom;
    public float targetZoom;
    public float zoomVelocity = 0.0f;

    void Start()
    {
        ownTransform = transform;
        restLocalPosition = ownTransform.localPosition;
        currentZoom = zoom;
    }

    void LateUpdate()
    {
        zoom = Mathf.Clamp(zoom, zoomMin, zoomMax);
        Transform parent = ownTransform.parent;
        Vector3 forward = ownTransform.forward;
        Vector3 desired = parent.TransformPoint(restLocalPosition + parent.InverseTransformDirection(forward * zoom));

        RaycastHit hit;
        if (Physics.Linecast(lineOrigin.position, desired, out hit, kObstacleLayers))
            targetZoom = ((hit.point + forward) - parent.TransformPoint(restLocalPosition)).magnitude;
        else
            targetZoom = zoom;
        targetZoom = Mathf.Clamp(targetZoom, zoomMin, zoomMax);

        if (!smoothForward && targetZoom - currentZoom > 0.0f)
            currentZoom = targetZoom;
        else
            currentZoom = Mathf.DampTowards(currentZoom, targetZoom, ref zoomVelocity, seekTime);
        ownTransform.localPosition = restLocalPosition + parent.InverseTransformDirection(forward * currentZoom);
    }
}
