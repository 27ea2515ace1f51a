using VeltoEngine;

// Cached meshes of one quad per cell of a screen grid (ScreenGridMeshes),
// at most 10,833 quads per mesh so that 16-bit indices reach every vertex.
public class QuadMeshBuilder : MonoBehaviour
{
    public const int QuadsPerMesh = 10833;

    static readonly ScreenGridMeshes grid = new ScreenGridMeshes(QuadsPerMesh,
        new Vector2[] { new Vector2(0.0f, 0.0f), new Vector2(1.0f, 0.0f), new Vector2(0.0f, 1.0f), new Vector2(1.0f, 1.0f) },
        new int[] { 0, 1, 2, 1, 2, 3 });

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
