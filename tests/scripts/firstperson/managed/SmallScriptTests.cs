using System;
using VeltoEngine;

// The muzzle flash's one frame, the camera's layer cull distances and the
// empty script.
public static class SmallScriptTests
{
    public static void AFlashShowsForItsFrameOnly()
    {
        FirstPersonTestHooks.ClearScene();
        GameObject flash = new GameObject("Flash");
        flash.AddComponent("MeshRenderer");
        FlashBlink blink = (FlashBlink)flash.AddComponent(typeof(FlashBlink));
        blink.flashRenderer = flash.renderer;
        FirstPersonTestHooks.Frames(1);
        Expect.False(FirstPersonTestHooks.IsEnabled(blink), "idle after the first check");
        Expect.False(FirstPersonTestHooks.IsEnabled(flash.renderer), "hidden");

        // Triggered for the coming frame: shown in it, hidden from the next on.
        blink.shownFrame = Time.frameCount + 1;
        blink.enabled = true;
        FirstPersonTestHooks.Frames(1);
        Expect.True(FirstPersonTestHooks.IsEnabled(flash.renderer), "shown in its frame");
        Expect.True(FirstPersonTestHooks.IsEnabled(blink), "still checking");
        FirstPersonTestHooks.Frames(1);
        Expect.False(FirstPersonTestHooks.IsEnabled(flash.renderer), "hidden the frame after");
        Expect.False(FirstPersonTestHooks.IsEnabled(blink), "idle again");
    }

    public static void TheCameraGetsFourLayerDistances()
    {
        FirstPersonTestHooks.ClearScene();
        GameObject eye = new GameObject("Eye");
        Camera camera = (Camera)eye.AddComponent(typeof(Camera));
        LayerCullDistances cull = (LayerCullDistances)eye.AddComponent(typeof(LayerCullDistances));
        cull.layer29Distance = 250.0f;
        FirstPersonTestHooks.Frames(1);
        for (int layer = 0; layer < 28; ++layer)
            Expect.Same(0.0f, FirstPersonTestHooks.CullDistance(camera, layer), "layer " + layer);
        Expect.Same(100.0f, FirstPersonTestHooks.CullDistance(camera, 28), "layer 28");
        Expect.Same(250.0f, FirstPersonTestHooks.CullDistance(camera, 29), "layer 29 as set");
        Expect.Same(500.0f, FirstPersonTestHooks.CullDistance(camera, 30), "layer 30");
        Expect.Same(1000.0f, FirstPersonTestHooks.CullDistance(camera, 31), "layer 31");
    }

    public static void WithoutACameraNothingChanges()
    {
        FirstPersonTestHooks.ClearScene();
        GameObject box = new GameObject("No Camera");
        LayerCullDistances cull = (LayerCullDistances)box.AddComponent(typeof(LayerCullDistances));
        FirstPersonTestHooks.Frames(1);
        Expect.Same(0.0f, cull.distances[27], "untouched below 28");
        Expect.True(box.camera == null, "no camera made");
    }

    public static void TheEmptyScriptChangesNothing()
    {
        FirstPersonTestHooks.ClearScene();
        GameObject holder = new GameObject("Holder");
        holder.transform.position = new Vector3(1.0f, 2.0f, 3.0f);
        Expect.True(holder.AddComponent(typeof(EmptyScript)) != null, "added");
        FirstPersonTestHooks.Frames(2);
        Expect.Same(new Vector3(1.0f, 2.0f, 3.0f), holder.transform.position, "in place");
    }
}
