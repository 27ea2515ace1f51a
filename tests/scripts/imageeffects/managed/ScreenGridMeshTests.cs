using System;
using VeltoEngine;

// The screen-grid mesh builders: split into meshes by the per-mesh limit,
// cached per grid, rebuilt when the grid's sides change or a mesh is gone.
public static class ScreenGridMeshTests
{
    public static void A160By120GridMakesTwoQuadMeshes()
    {
        QuadMeshBuilder.ReleaseCache();
        Mesh[] meshes = QuadMeshBuilder.MeshesForGrid(160, 120);
        Expect.Equal(2, meshes.Length, "meshes");
        Expect.Equal(10833 * 4, meshes[0].vertexCount, "vertices of the full mesh");
        Expect.Equal(10833 * 6, meshes[0].triangles.Length, "indices of the full mesh");
        Expect.Equal(8367 * 4, meshes[1].vertexCount, "vertices of the rest");
        Expect.Equal(8367 * 6, meshes[1].triangles.Length, "indices of the rest");
        QuadMeshBuilder.ReleaseCache();
        Expect.True(meshes[0] == null && meshes[1] == null, "released meshes are destroyed");
    }

    public static void TheCacheHoldsUntilTheGridChanges()
    {
        QuadMeshBuilder.ReleaseCache();
        Mesh[] first = QuadMeshBuilder.MeshesForGrid(48, 32);
        Expect.True(QuadMeshBuilder.CacheValid(), "valid after building");
        Expect.True(object.ReferenceEquals(first, QuadMeshBuilder.MeshesForGrid(48, 32)), "same grid: same meshes");
        // A rotated screen: the same product, other sides.
        Mesh[] rotated = QuadMeshBuilder.MeshesForGrid(32, 48);
        Expect.False(object.ReferenceEquals(first, rotated), "swapped sides: rebuilt");
        Expect.True(first[0] == null, "the replaced mesh is destroyed");
        Expect.Same(0.0f, rotated[0].uv2[4 * 32].x, "cell 32 starts the second row of 32");
        VeltoEngine.Object.DestroyImmediate(rotated[0]);
        Expect.False(QuadMeshBuilder.CacheValid(), "a mesh destroyed elsewhere");
        Mesh[] rebuilt = QuadMeshBuilder.MeshesForGrid(32, 48);
        Expect.False(object.ReferenceEquals(rotated, rebuilt), "rebuilt after a mesh was destroyed");
        QuadMeshBuilder.ReleaseCache();
    }

    public static void CellsLieAtTheirGridPositions()
    {
        Mesh mesh = QuadMeshBuilder.BuildMesh(8, 0, 4, 2);
        Vector3[] vertices = mesh.vertices;
        Vector2[] uv = mesh.uv;
        Vector2[] uv2 = mesh.uv2;
        int[] triangles = mesh.triangles;
        Expect.Equal(new Vector3(-1.0f, -1.0f, 1.0f), vertices[0], "cell 0");
        Expect.Equal(new Vector2(0.0f, 0.0f), uv2[0], "cell 0 grid position");
        for (int corner = 0; corner < 4; corner++)
        {
            Expect.Equal(new Vector3(-0.5f, 0.0f, 1.0f), vertices[20 + corner], "cell 5 corner " + corner);
            Expect.Equal(new Vector2(0.25f, 0.5f), uv2[20 + corner], "cell 5 grid position " + corner);
        }
        Expect.Equal(new Vector2(1.0f, 1.0f), uv[23], "fourth corner's uv");
        int[] expected = { 20, 21, 22, 21, 22, 23 };
        for (int i = 0; i < 6; i++)
            Expect.Equal(expected[i], triangles[30 + i], "cell 5 index " + i);
        VeltoEngine.Object.DestroyImmediate(mesh);
    }

    public static void TriangleMeshesHoldTwiceAsManyCells()
    {
        TriangleMeshBuilder.ReleaseCache();
        Mesh[] meshes = TriangleMeshBuilder.MeshesForGrid(200, 200);
        Expect.Equal(2, meshes.Length, "meshes");
        Expect.Equal(21666 * 3, meshes[0].vertexCount, "vertices of the full mesh");
        Expect.Equal((40000 - 21666) * 3, meshes[1].triangles.Length, "indices of the rest");
        Expect.Equal(new Vector2(0.0f, 1.0f), meshes[0].uv[2], "third corner's uv");
        TriangleMeshBuilder.ReleaseCache();
    }

    public static void EmptyAndOverflowingGrids()
    {
        QuadMeshBuilder.ReleaseCache();
        Expect.Equal(0, QuadMeshBuilder.MeshesForGrid(0, 120).Length, "a zero-sized grid");
        bool overflowed = false;
        try
        {
            QuadMeshBuilder.MeshesForGrid(100000, 100000);
        }
        catch (OverflowException)
        {
            overflowed = true;
        }
        Expect.True(overflowed, "width x height beyond int overflows");
        QuadMeshBuilder.ReleaseCache();
    }
}
