using VeltoEngine;

// A cache of meshes holding one primitive per cell of a screen grid; all
// vertices of a primitive share the cell's position (x * 2 - 1, y * 2 - 1, 1),
// the first texture coordinate tells its corners apart and the second carries
// the cell's grid position (x, y). Rebuilt when the grid's width or height
// changes or one of its meshes is gone; replaced meshes are destroyed.
public sealed class ScreenGridMeshes
{
    readonly int primitivesPerMesh;
    readonly Vector2[] cornerUVs;
    readonly int[] cornerIndices;
    Mesh[] cache;
    int cachedCount;
    int cachedWidth;
    int cachedHeight;

    // cornerIndices: the index pattern of one primitive over its corners.
    public ScreenGridMeshes(int primitivesPerMesh, Vector2[] cornerUVs, int[] cornerIndices)
    {
        this.primitivesPerMesh = primitivesPerMesh;
        this.cornerUVs = cornerUVs;
        this.cornerIndices = cornerIndices;
    }

    public int CachedCount
    {
        get { return cachedCount; }
    }

    public bool CacheValid()
    {
        if (cache == null)
            return false;
        for (int i = 0; i < cache.Length; i++)
        {
            if (!cache[i])
                return false;
        }
        return true;
    }

    public void ReleaseCache()
    {
        if (cache == null)
            return;
        for (int i = 0; i < cache.Length; i++)
        {
            if (cache[i])
                Object.DestroyImmediate(cache[i]);
            cache[i] = null;
        }
        cache = null;
    }

    public Mesh[] MeshesForGrid(int totalWidth, int totalHeight)
    {
        if (CacheValid() && cachedWidth == totalWidth && cachedHeight == totalHeight)
            return cache;
        int currentCount = totalWidth * totalHeight;
        ReleaseCache();
        cachedCount = currentCount;
        cachedWidth = totalWidth;
        cachedHeight = totalHeight;
        int meshCount = currentCount <= 0 ? 0 : (currentCount + primitivesPerMesh - 1) / primitivesPerMesh;
        Mesh[] meshes = new Mesh[meshCount];
        int slot = 0;
        for (int offset = 0; offset < currentCount; offset += primitivesPerMesh)
        {
            int count = Mathf.Clamp(currentCount - offset, 0, primitivesPerMesh);
            meshes[slot] = BuildMesh(count, offset, totalWidth, totalHeight);
            slot++;
        }
        cache = meshes;
        return meshes;
    }

    public Mesh BuildMesh(int count, int offset, int totalWidth, int totalHeight)
    {
        int corners = cornerUVs.Length;
        int indicesPer = cornerIndices.Length;
        Vector3[] vertices = new Vector3[count * corners];
        Vector2[] uv = new Vector2[count * corners];
        Vector2[] uv2 = new Vector2[count * corners];
        int[] triangles = new int[count * indicesPer];
        for (int i = 0; i < count; i++)
        {
            int cell = offset + i;
            float x = (cell % totalWidth) / (float)totalWidth;
            float y = (cell / totalWidth) / (float)totalHeight;
            Vector3 position = new Vector3(x * 2.0f - 1.0f, y * 2.0f - 1.0f, 1.0f);
            int first = i * corners;
            for (int c = 0; c < corners; c++)
            {
                vertices[first + c] = position;
                uv[first + c] = cornerUVs[c];
                uv2[first + c] = new Vector2(x, y);
            }
            int firstIndex = i * indicesPer;
            for (int j = 0; j < indicesPer; j++)
                triangles[firstIndex + j] = first + cornerIndices[j];
        }
        Mesh mesh = new Mesh();
        mesh.hideFlags = HideFlags.DontSave;
        mesh.vertices = vertices;
        mesh.triangles = triangles;
        mesh.uv = uv;
        mesh.uv2 = uv2;
        return mesh;
    }
}
