using VeltoEngine;

// Bends its camera's projection so that the near clipping plane is the
// horizontal plane through clipReference: only what lies below that height is
// drawn. Runs in late update, before the camera renders; each frame starts
// from the matrix set in the frame before, of which only the third row
// changes.
public class ObliqueClipCamera : MonoBehaviour
{
    public Transform clipReference;

    // The projection with its near plane moved to the clip plane (camera
    // space: normal x, y, z and offset w), by Lengyel's oblique near-plane
    // method: the third row becomes the scaled plane minus the fourth row.
    public Matrix4x4 MakeObliqueProjection(Matrix4x4 matrix, Vector4 clipPlane)
    {
        Vector4 corner = matrix.inverse * new Vector4(Mathf.Sign(clipPlane.x), Mathf.Sign(clipPlane.y), 1.0f, 1.0f);
        Vector4 scaled = clipPlane * (2.0f / Vector4.Dot(clipPlane, corner));
        matrix[2] = scaled.x - matrix[3];
        matrix[6] = scaled.y - matrix[7];
        matrix[10] = scaled.z - matrix[11];
        matrix[14] = scaled.w - matrix[15];
        return matrix;
    }

    void LateUpdate()
    {
        Matrix4x4 projection = camera.projectionMatrix;
        Matrix4x4 view = camera.worldToCameraMatrix;
        Vector3 point = view.MultiplyPoint(clipReference.position);
        Vector3 normal = view.MultiplyVector(new Vector3(0.0f, -1.0f, 0.0f)).normalized;
        Vector4 plane = new Vector4(normal.x, normal.y, normal.z, -Vector3.Dot(point, normal));
        camera.projectionMatrix = MakeObliqueProjection(projection, plane);
    }
}
