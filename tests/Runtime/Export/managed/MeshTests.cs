using System;
using System.Reflection;
using System.Runtime.CompilerServices;
using VeltoEngine;

// Internal calls of the test binary (SceneBindingTests.cpp).
public static class MeshTestHooks
{
    // The renderer's draw of a subset on the test device, as the device logs it.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern string Draw(MeshRenderer renderer, int subset);

    // Prepares a material pass as Material.SetPass does.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void PreparePass();

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void DestroyPreparedShader();

    // The meshes drawn since the last call, '|' between draws.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern string TakeDraws();
}

public static class MeshTests
{
    private static Mesh Quad()
    {
        Mesh mesh = new Mesh();
        mesh.vertices = new Vector3[] { new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(0, 1, 0), new Vector3(1, 1, 0) };
        mesh.triangles = new int[] { 0, 1, 2, 2, 1, 3 };
        return mesh;
    }

    public static void AScriptBuildsAMeshAndAMeshFilterDrawsIt()
    {
        SceneTestHooks.ClearScene();
        Mesh mesh = Quad();
        mesh.uv = new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(0, 1), new Vector2(1, 1) };
        mesh.RecalculateNormals();
        mesh.RecalculateBounds();
        Expect.Equal(4, mesh.vertexCount, "vertex count");
        Expect.Equal(1, mesh.subMeshCount, "submeshes");
        Expect.Equal(6, mesh.triangles.Length, "indices");
        Expect.Same(new Vector3(0, 0, 1), mesh.normals[3], "a recalculated normal");
        Expect.Same(new Vector3(0.5f, 0.5f, 0), mesh.bounds.center, "bounds centre");

        GameObject gameObject = new GameObject("Quad");
        MeshFilter filter = (MeshFilter)gameObject.AddComponent(typeof(MeshFilter));
        MeshRenderer renderer = (MeshRenderer)gameObject.AddComponent(typeof(MeshRenderer));
        filter.sharedMesh = mesh;
        Expect.True(filter.sharedMesh == mesh, "the filter's mesh");
        Expect.Equal("DrawVBO(first=0, indices=6", MeshTestHooks.Draw(renderer, 0), "the renderer draws the quad");
    }

    public static void ArraysAreCopiesAndEmptyChannelsGiveEmptyArrays()
    {
        Mesh fresh = new Mesh();
        Expect.Equal(0, fresh.vertexCount, "a new mesh");
        Expect.Equal(0, fresh.vertices.Length, "no vertices");
        Expect.Equal(0, fresh.colors.Length, "no colours");
        Mesh mesh = Quad();
        Expect.Equal(0, mesh.normals.Length, "no normals: an empty array");
        Vector3[] vertices = mesh.vertices;
        vertices[0] = new Vector3(9, 9, 9);
        Expect.Same(new Vector3(0, 0, 0), mesh.vertices[0], "changing the array leaves the mesh");
        mesh.uv1 = new Vector2[] { new Vector2(1, 1), new Vector2(1, 1), new Vector2(1, 1), new Vector2(1, 1) };
        Expect.Same(new Vector2(1, 1), mesh.uv2[2], "uv1 is uv2");
        mesh.colors = new Color[] { new Color(1.5f, 0, 0, 1), Color.white, Color.white, Color.white };
        Expect.Same(new Color(1, 0, 0, 1), mesh.colors[0], "a red above 1 is stored as 255");
        mesh.normals = null;
        Expect.Equal(0, mesh.normals.Length, "a null array clears an optional channel");
    }

    public static void BadInputIsLoggedAndTheMeshKept()
    {
        Mesh mesh = Quad();
        LogRecorder.Start();
        mesh.uv = new Vector2[3];
        mesh.vertices = new Vector3[70000];
        mesh.triangles = new int[] { 0, 1 };
        mesh.SetTriangles(new int[] { 0, 1, 9 }, 0);
        mesh.SetTriangles(new int[] { 0, 1, 2 }, 3);
        int[] missing = mesh.GetTriangles(1);
        mesh.subMeshCount = -1;
        string log = LogRecorder.Stop();
        Expect.True(log.Contains("Mesh.uv is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."), "uv: " + log);
        Expect.True(log.Contains("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."), "vertices: " + log);
        Expect.True(log.Contains("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."), "multiple of 3: " + log);
        Expect.True(log.Contains("Failed setting triangles. Some indices are referencing out of bounds vertices."), "range: " + log);
        Expect.True(log.Contains("Failed setting triangles. Submesh index is out of bounds."), "submesh: " + log);
        Expect.True(log.Contains("Failed getting triangles. Submesh index is out of bounds."), "getter: " + log);
        Expect.True(log.Contains("Mesh.subMeshCount can't be negative"), "negative count: " + log);
        Expect.Equal(0, missing.Length, "nothing for a missing submesh");
        Expect.Equal(4, mesh.vertexCount, "vertices kept");
        Expect.Equal(1, mesh.subMeshCount, "a negative submesh count changes nothing");
        Expect.Equal(0, mesh.uv.Length, "uv kept");
        Expect.Throws<NullReferenceException>(() => mesh.vertices = null, "a null vertex array");
        Expect.Equal(4, mesh.vertexCount, "still 4 vertices");
    }

    public static void SubmeshesStripsAndCombining()
    {
        Mesh mesh = Quad();
        mesh.subMeshCount = 2;
        mesh.SetTriangles(new int[] { 2, 1, 3 }, 1);
        Expect.Equal(9, mesh.triangles.Length, "both submeshes");
        Expect.Equal(0, mesh.GetTriangleStrip(1).Length, "a list submesh has no strip");
        mesh.SetTriangleStrip(new int[] { 0, 1, 2, 3 }, 1);
        Expect.Equal(4, mesh.GetTriangleStrip(1).Length, "the strip");
        Expect.Equal(6, mesh.GetTriangles(1).Length, "the strip as triangles");
        mesh.triangles = new int[] { 0, 1, 2 };
        Expect.Equal(1, mesh.subMeshCount, "setting triangles leaves one submesh");

        CombineInstance[] none = new CombineInstance[0];
        Mesh combined = new Mesh();
        combined.CombineMeshes(none);
        Expect.Equal(0, combined.vertexCount, "an empty combination");
    }

    public static void RenderersHandOutTheirOwnMaterialCopies()
    {
        SceneTestHooks.ClearScene();
        GameObject gameObject = new GameObject("Painted");
        MeshRenderer renderer = (MeshRenderer)gameObject.AddComponent(typeof(MeshRenderer));
        renderer.material = null;
        Material first = renderer.material;
        Expect.True(first != null, "a copy of the default material");
        Expect.True(first == renderer.material, "the same copy twice");
        Expect.True(first.name.EndsWith(" (Instance)"), "named as an instance: " + first.name);
        Material[] materials = renderer.materials;
        Expect.Equal(1, materials.Length, "one slot");
        Expect.True(materials[0] == first, "the slot holds the copy");
        renderer.enabled = false;

        GameObject bare = new GameObject("Bare");
        MeshRenderer empty = (MeshRenderer)bare.AddComponent(typeof(MeshRenderer));
        empty.material = null;
        Expect.Throws<NullReferenceException>(() => { Renderer none = null; none.enabled = true; }, "a null renderer");
    }

    public static void AScriptSetsUpASkinnedMeshRenderer()
    {
        SceneTestHooks.ClearScene();
        Mesh mesh = Quad();
        mesh.boneWeights = new BoneWeight[4];   // every vertex on bone 0
        mesh.bindposes = new Matrix4x4[] { Matrix4x4.identity };
        GameObject bone = new GameObject("Bone");
        bone.transform.position = new Vector3(0, 5, 0);
        GameObject gameObject = new GameObject("Skinned");
        SkinnedMeshRenderer renderer = (SkinnedMeshRenderer)gameObject.AddComponent(typeof(SkinnedMeshRenderer));
        Expect.Equal(0, renderer.bones.Length, "no bones yet");
        renderer.bones = new Transform[] { bone.transform };
        renderer.quality = 1;
        renderer.sharedMesh = mesh;
        Expect.True(renderer.sharedMesh == mesh, "the renderer's mesh");
        Expect.Equal(1, renderer.bones.Length, "one bone");
        Expect.True(renderer.bones[0] == bone.transform, "the bone's transform");
        Expect.Same(new Vector3(0.5f, 5.5f, 0), renderer.localBounds.center, "the bounds follow the bone");
        Expect.Equal(1, renderer.quality, "one bone per vertex");

        LogRecorder.Start();
        renderer.quality = 3;
        renderer.bones = null;
        string log = LogRecorder.Stop();
        Expect.Equal(1, renderer.quality, "a bad quality is refused");
        Expect.Equal(1, renderer.bones.Length, "a null array is refused");
        Expect.True(log.Contains("SkinnedMeshRenderer.quality: 3 is not 0, 1, 2 or 4"), "quality: " + log);
        Expect.True(log.Contains("SkinnedMeshRenderer.bones: the array is null"), "bones: " + log);

        renderer.updateWhenOffscreen = true;
        Expect.True(renderer.updateWhenOffscreen, "updated off-screen");
        renderer.localBounds = new Bounds();
        Expect.Same(new Vector3(0, 0, 0), renderer.localBounds.extents, "bounds set by the script");
        Expect.Throws<NullReferenceException>(() => { SkinnedMeshRenderer none = null; none.quality = 2; }, "a null renderer");
    }

    // Two submeshes: a quad's two triangles, one each.
    private static Mesh TwoTriangles()
    {
        Mesh mesh = Quad();
        mesh.subMeshCount = 2;
        mesh.SetTriangles(new int[] { 0, 1, 2 }, 0);
        mesh.SetTriangles(new int[] { 2, 1, 3 }, 1);
        return mesh;
    }

    private static int Occurrences(string text, string part)
    {
        int count = 0;
        for (int at = text.IndexOf(part); at >= 0; at = text.IndexOf(part, at + part.Length))
            ++count;
        return count;
    }

    private static void DrawSubMeshNow(Mesh mesh, Matrix4x4 matrix, int subMesh)
    {
        MethodInfo method = typeof(Graphics).GetMethod("Internal_DrawMeshNow2", BindingFlags.NonPublic | BindingFlags.Static);
        try
        {
            method.Invoke(null, new object[] { mesh, matrix, subMesh });
        }
        catch (TargetInvocationException e)
        {
            throw e.InnerException;
        }
    }

    public static void DrawMeshNowNeedsAPreparedPass()
    {
        Mesh mesh = TwoTriangles();
        MeshTestHooks.TakeDraws();
        LogRecorder.Start();
        Graphics.DrawMeshNow(mesh, Matrix4x4.identity);
        Graphics.DrawMeshNow(null, Matrix4x4.identity);
        string log = LogRecorder.Stop();
        Expect.Equal(2, Occurrences(log, "DrawMesh requires material.SetPass before!"),
            "refused before the mesh is looked at: " + log);
        Expect.Equal("", MeshTestHooks.TakeDraws(), "nothing drawn");

        MeshTestHooks.PreparePass();
        MeshTestHooks.DestroyPreparedShader();
        LogRecorder.Start();
        Graphics.DrawMeshNow(mesh, Matrix4x4.identity);
        log = LogRecorder.Stop();
        Expect.True(log.Contains("DrawMesh requires material.SetPass before!"), "the pass's shader is gone: " + log);
        Expect.Equal("", MeshTestHooks.TakeDraws(), "nothing drawn without the shader");
    }

    public static void DrawMeshNowDrawsEverySubMeshOrOne()
    {
        Mesh mesh = TwoTriangles();
        MeshTestHooks.PreparePass();
        MeshTestHooks.TakeDraws();
        Graphics.DrawMeshNow(mesh, Matrix4x4.identity);
        Expect.Equal("DrawVBO(first=0, indices=3)|DrawVBO(first=6, indices=3)", MeshTestHooks.TakeDraws(),
            "every submesh");
        DrawSubMeshNow(mesh, Matrix4x4.identity, 1);
        Expect.Equal("DrawVBO(first=6, indices=3)", MeshTestHooks.TakeDraws(), "submesh 1");
        DrawSubMeshNow(mesh, Matrix4x4.identity, -1);
        Expect.Equal("DrawVBO(first=0, indices=3)|DrawVBO(first=6, indices=3)", MeshTestHooks.TakeDraws(),
            "-1: every submesh");
        DrawSubMeshNow(mesh, Matrix4x4.identity, 9);
        Expect.Equal("DrawVBO(first=6, indices=3)", MeshTestHooks.TakeDraws(), "beyond the last: the last");

        Expect.Throws<NullReferenceException>(() => Graphics.DrawMeshNow(null, Matrix4x4.identity), "null mesh");
        Mesh destroyed = TwoTriangles();
        VeltoEngine.Object.DestroyImmediate(destroyed);
        Expect.Throws<NullReferenceException>(() => Graphics.DrawMeshNow(destroyed, Matrix4x4.identity),
            "destroyed mesh");
        Expect.Equal("", MeshTestHooks.TakeDraws(), "nothing drawn for them");
    }
}
