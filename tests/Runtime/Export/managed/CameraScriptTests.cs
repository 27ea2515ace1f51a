using System;
using System.Runtime.CompilerServices;
using VeltoEngine;

// Internal calls of the test binary (SceneBindingTests.cpp).
public static class CameraTestHooks
{
    // Scripts cannot change the field of view: the engine side can.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetFieldOfView(Camera camera, float degrees);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern float LayerCullDistance(Camera camera, int layer);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetEnabled(Camera camera, bool enabled);
}

// VeltoEngine.Camera and Gizmos, with a render manager window of 480 x 320.
public static class CameraScriptTests
{
    private const string kLengthMessage = " Array needs to contain exactly 32 floats for layerCullDistances.";

    private static Camera NewCamera(string name, Vector3 position)
    {
        GameObject gameObject = new GameObject(name);
        gameObject.transform.position = position;
        return (Camera)gameObject.AddComponent(typeof(Camera));
    }

    private static float[] Distances(int count, float first)
    {
        float[] distances = new float[count];
        for (int i = 0; i < count; ++i)
            distances[i] = first + i;
        return distances;
    }

    public static void StoredValuesAndTheComputedAspect()
    {
        SceneTestHooks.ClearScene();
        Camera camera = NewCamera("Camera", Vector3.zero);
        Expect.Same(60f, camera.fieldOfView, "field of view");
        Expect.Same(0.3f, camera.nearClipPlane, "near");
        Expect.Same(1000f, camera.farClipPlane, "far");
        Expect.Same(1.5f, camera.aspect, "480 x 320");
        Expect.Equal(DepthTextureMode.None, camera.depthTextureMode, "no depth textures");
    }

    public static void MatricesFollowTheTransformUntilAProjectionIsSet()
    {
        SceneTestHooks.ClearScene();
        Camera camera = NewCamera("Camera", new Vector3(1, 2, 3));
        Matrix4x4 view = camera.worldToCameraMatrix;
        Expect.Same(-1f, view.m03, "x moved to the origin");
        Expect.Same(-2f, view.m13, "y moved to the origin");
        Expect.Same(3f, view.m23, "z moved and mirrored: the camera looks down its -z");
        Expect.Same(-1f, view.m22, "z mirrored");

        Matrix4x4 projection = camera.projectionMatrix;
        float cot = 1f / Mathf.Tan(0.5235988f);   // 30 degrees
        Expect.Near(cot, projection.m11, 1e-5f, "vertical scale of 60 degrees");
        Expect.Near(cot / 1.5f, projection.m00, 1e-5f, "horizontal scale by the aspect");
        Expect.Same(-1f, projection.m32, "perspective");

        Matrix4x4 explicitProjection = Matrix4x4.identity;
        explicitProjection.m00 = 2f;
        explicitProjection.m13 = 0.5f;
        camera.projectionMatrix = explicitProjection;
        Expect.Same(explicitProjection, camera.projectionMatrix, "the set matrix comes back");
        CameraTestHooks.SetFieldOfView(camera, 20f);
        Expect.Same(20f, camera.fieldOfView, "the field of view changed");
        Expect.Same(explicitProjection, camera.projectionMatrix, "the set matrix stays");
    }

    public static void PointsConvertBetweenWorldScreenAndViewport()
    {
        SceneTestHooks.ClearScene();
        Camera camera = NewCamera("Camera", Vector3.zero);
        Expect.Near(new Vector3(240, 160, 10), camera.WorldToScreenPoint(new Vector3(0, 0, 10)), 1e-3f,
            "straight ahead: the centre, 10 in front");
        Expect.Near(new Vector3(0.5f, 0.5f, 10), camera.WorldToViewportPoint(new Vector3(0, 0, 10)), 1e-5f,
            "viewport centre");
        Vector3 right = camera.WorldToScreenPoint(new Vector3(1, 0, 10));
        Expect.True(right.x > 240f, "right of centre: " + right);
        Expect.Same(Vector3.zero, camera.WorldToScreenPoint(new Vector3(5, 0, 0)), "in the camera's plane");

        Ray ray = camera.ScreenPointToRay(new Vector3(240, 160, 123));
        Expect.Near(new Vector3(0, 0, 0.3f), ray.origin, 1e-4f, "starts on the near plane; z not used");
        Expect.Near(new Vector3(0, 0, 1), ray.direction, 1e-4f, "unit length, straight ahead");
        Ray corner = camera.ScreenPointToRay(new Vector3(0, 0, 0));
        Expect.Near(1f, corner.direction.magnitude, 1e-5f, "corner ray has unit length");
        Expect.True(corner.direction.x < 0f && corner.direction.y < 0f, "corner ray to the bottom left");
    }

    public static void TheMainCameraIsTheFirstEnabledTaggedOne()
    {
        SceneTestHooks.ClearScene();
        Camera untagged = NewCamera("Untagged", Vector3.zero);
        Expect.True(Camera.main == null, "nothing tagged");
        Camera first = NewCamera("First", Vector3.zero);
        first.gameObject.tag = "MainCamera";
        Expect.True(Camera.main == first, "the tagged camera");
        Expect.True(ReferenceEquals(Camera.main, first), "its one managed twin");
        Camera second = NewCamera("Second", Vector3.zero);
        second.gameObject.tag = "MainCamera";
        Expect.True(Camera.main == first, "the first of two");
        CameraTestHooks.SetEnabled(first, false);
        Expect.True(Camera.main == second, "the first is disabled");
        CameraTestHooks.SetEnabled(second, false);
        Expect.True(Camera.main == null, "both disabled");
        Expect.True(untagged != null, "the untagged camera is never main");
    }

    public static void LayerCullDistancesTakeExactly32()
    {
        SceneTestHooks.ClearScene();
        Camera camera = NewCamera("Camera", Vector3.zero);
        camera.layerCullDistances = Distances(32, 10f);
        Expect.Same(10f, CameraTestHooks.LayerCullDistance(camera, 0), "layer 0");
        Expect.Same(41f, CameraTestHooks.LayerCullDistance(camera, 31), "layer 31");

        Expect.Throws<ArgumentNullException>(() => camera.layerCullDistances = null, "a null array");
        Camera destroyed = NewCamera("Destroyed", Vector3.zero);
        VeltoEngine.Object.DestroyImmediate(destroyed.gameObject);
        Expect.Throws<ArgumentNullException>(() => destroyed.layerCullDistances = null,
            "a null array before a destroyed camera");
        Expect.Equal(kLengthMessage,
            GraphicsTestSupport.MessageOf<VeltoException>(() => destroyed.layerCullDistances = Distances(31, 0f), "31"),
            "a wrong length before a destroyed camera");
        Expect.Equal(kLengthMessage,
            GraphicsTestSupport.MessageOf<VeltoException>(() => camera.layerCullDistances = Distances(31, 0f), "31"),
            "31 floats");
        Expect.Equal(kLengthMessage,
            GraphicsTestSupport.MessageOf<VeltoException>(() => camera.layerCullDistances = Distances(33, 0f), "33"),
            "33 floats");
        Expect.Equal(kLengthMessage,
            GraphicsTestSupport.MessageOf<VeltoException>(() => camera.layerCullDistances = new float[0], "0"),
            "no floats");
        Expect.Same(10f, CameraTestHooks.LayerCullDistance(camera, 0), "refused arrays leave the distances");
        Expect.Same(41f, CameraTestHooks.LayerCullDistance(camera, 31), "refused arrays leave the last distance");
    }

    // The array is tested before the camera is resolved.
    public static void ArrayErrorsWinOverADestroyedCamera()
    {
        SceneTestHooks.ClearScene();
        Camera camera = NewCamera("Camera", Vector3.zero);
        VeltoEngine.Object.DestroyImmediate(camera);
        Expect.Equal(kLengthMessage,
            GraphicsTestSupport.MessageOf<VeltoException>(() => camera.layerCullDistances = Distances(31, 0f), "31"),
            "31 floats on a destroyed camera");
        Expect.Throws<NullReferenceException>(() => camera.layerCullDistances = Distances(32, 0f),
            "32 floats on a destroyed camera");
    }

    public static void DepthTextureModeIsStoredAsGiven()
    {
        SceneTestHooks.ClearScene();
        Camera camera = NewCamera("Camera", Vector3.zero);
        camera.depthTextureMode = DepthTextureMode.Depth | DepthTextureMode.DepthNormals;
        Expect.Equal(3, (int)camera.depthTextureMode, "both kinds");
        camera.depthTextureMode = (DepthTextureMode)12;
        Expect.Equal(12, (int)camera.depthTextureMode, "unknown bits are kept");
        camera.depthTextureMode = DepthTextureMode.None;
        Expect.Equal(0, (int)camera.depthTextureMode, "none");
    }

    public static void NullAndDestroyedCamerasRaiseNullReference()
    {
        SceneTestHooks.ClearScene();
        Camera none = null;
        Expect.Throws<NullReferenceException>(() => Mathf.Abs(none.fieldOfView), "null: field of view");
        Expect.Throws<NullReferenceException>(() => none.WorldToScreenPoint(Vector3.zero), "null: conversion");
        Camera destroyed = NewCamera("Camera", Vector3.zero);
        VeltoEngine.Object.DestroyImmediate(destroyed);
        Expect.Throws<NullReferenceException>(() => Mathf.Abs(destroyed.nearClipPlane), "destroyed: near");
        Expect.Throws<NullReferenceException>(() => Mathf.Abs(destroyed.aspect), "destroyed: aspect");
        Expect.Throws<NullReferenceException>(() => destroyed.projectionMatrix = Matrix4x4.identity,
            "destroyed: projection setter");
        Expect.Throws<NullReferenceException>(() => destroyed.worldToCameraMatrix.ToString(),
            "destroyed: view matrix");
        Expect.Throws<NullReferenceException>(() => destroyed.WorldToScreenPoint(Vector3.zero),
            "destroyed: screen point");
        Expect.Throws<NullReferenceException>(() => destroyed.WorldToViewportPoint(Vector3.zero),
            "destroyed: viewport point");
        Expect.Throws<NullReferenceException>(() => destroyed.ScreenPointToRay(Vector3.zero), "destroyed: ray");
        Expect.Throws<NullReferenceException>(() => destroyed.depthTextureMode = DepthTextureMode.Depth,
            "destroyed: depth texture mode");
    }

    public static void GizmosAcceptEverythingAndDrawNothing()
    {
        LogRecorder.Start();
        Gizmos.color = Color.red;
        Gizmos.DrawSphere(new Vector3(1, 2, 3), -4f);
        Gizmos.DrawSphere(Vector3.zero, float.NaN);
        Expect.Equal("", LogRecorder.Stop(), "nothing reported");
    }
}
