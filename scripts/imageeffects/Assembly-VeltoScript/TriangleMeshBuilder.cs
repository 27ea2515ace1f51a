using VeltoEngine;

// Cached meshes of one triangle per cell of a screen grid (ScreenGridMeshes),
// at most 21,666 triangles per mesh.
public class TriangleMeshBuilder : MonoBehaviour
{
    public const int TrianglesPerMesh = 21666;

    static readonly ScreenGridMeshes grid = new ScreenGridMeshes(TrianglesPerMesh,
        new Vector2[] { new Vector2(0.0f, 0.0f), new Vector2(1.0f, 0.0f), new Vector2(0.0f, 1.0f) },
        new int[] { 0, 1, 2 });

    public static bool CacheValid()
    {
        return grid.CacheValid();
    }

    public static void ReleaseCache()
    {
        grid.ReleaseCache();
    }

    public static Mesh[] MeshesForGrid(int totalWidth, int totalHeight)
    {
        return grid.MeshesForGrid(totalWidth, totalHeight);
    }

    public static Mesh BuildMesh(int count, int offset, int totalWidth, int totalHeight)
    {
        return grid.BuildMesh(count, offset, totalWidth, totalHeight);
    }
}
