using System;
using VeltoEngine;

// The swipe list whose drag starts on a 3D object (script-language module
// only): the ray from the main camera must hit the list's target first and
// within 200 units; then the drag is the one-axis list's, practically
// endless with the defaults.
public static class ObjectScrollListTests
{
    const float CentreX = 240f;
    const float CentreY = 160f;

    static Type ListType()
    {
        return FrontEnd.Copies("ObjectScrollList", false)[0];
    }

    static GameObject NewCamera()
    {
        GameObject camera = FrontEndTestHooks.NewGameObject("Main Camera");
        camera.AddComponent(typeof(Camera));
        camera.tag = "MainCamera";
        return camera;
    }

    // A 4 x 4 x 1 box at the distance straight ahead of the camera.
    static GameObject NewBox(string name, float distance)
    {
        GameObject box = FrontEndTestHooks.NewGameObject(name);
        box.transform.position = new Vector3(0f, 0f, distance);
        FrontEndTestHooks.AddBox(box, new Vector3(4f, 4f, 1f));
        FrontEndTestHooks.StepPhysics();
        return box;
    }

    static ScriptUnderTest NewList(Transform target)
    {
        FrontEnd.NoInput();
        ScriptUnderTest list = FrontEnd.Add(ListType(), "Dial");
        list.Set("manualInitialize", true);
        list.Set("target", target);
        list.Call("Initialize");
        FrontEnd.Frame();
        return list;
    }

    // A touch drag from the point 150 pixels (one item) to the left.
    static float DragOneItem(ScriptUnderTest list, float x, float y)
    {
        float before = list.Get<float>("scrollPosition");
        FrontEnd.Touch(0, x, y, TouchPhase.Began);
        FrontEnd.Frame();
        FrontEnd.Touch(0, x - 150f, y, TouchPhase.Moved);
        FrontEnd.Frame();
        float moved = list.Get<float>("scrollPosition") - before;
        FrontEnd.Touch(0, x - 150f, y, TouchPhase.Canceled);
        FrontEnd.Frame();
        FrontEnd.NoInput();
        list.Set("scrollPosition", before);
        list.Set("velocity", 0f);
        return moved;
    }

    public static void DefaultsAndNoTapAreas()
    {
        FrontEndTestHooks.ClearScene();
        ScriptUnderTest list = FrontEnd.Add(ListType(), "Dial");
        Expect.Same(150f, list.Get<float>("itemWidth"), "item width");
        Expect.Equal(5000, list.Get<int>("startIndex"), "start item");
        Expect.Equal(5000, list.Get<int>("targetIndex"), "target");
        Expect.Equal(10000, list.Get<int>("lastIndex"), "last item");
        Expect.Equal(5, list.Get<int[]>("fingerHeld").Length, "fingers followed");
        Expect.False(list.HasField("touchRect") || list.HasField("prevTapRect") || list.HasField("tapStepping"),
            "no touch or tap areas");
        Expect.True(list.Get<Transform>("target") == null, "no target");
    }

    public static void OnlyAHitOnTheTargetStartsADrag()
    {
        FrontEndTestHooks.ClearScene();
        NewCamera();
        GameObject target = NewBox("Target", 10f);
        ScriptUnderTest list = NewList(target.transform);
        Expect.Near(5000f, list.Get<float>("scrollPosition"), 1e-3f, "starts at item 5000");
        Expect.Near(1f, DragOneItem(list, CentreX, CentreY), 1e-3f, "a touch on the target drags");
        Expect.Near(0f, DragOneItem(list, 20f, CentreY), 1e-6f, "a touch beside it does not");

        GameObject other = NewBox("Other", 10f);
        other.transform.position = new Vector3(6f, 0f, 10f);
        FrontEndTestHooks.StepPhysics();
        Expect.Near(0f, DragOneItem(list, 430f, CentreY), 1e-6f, "a touch on another object does not");

        GameObject blocker = NewBox("Blocker", 5f);
        FrontEndTestHooks.StepPhysics();
        Expect.Near(0f, DragOneItem(list, CentreX, CentreY), 1e-6f, "an object in front blocks the target");
        blocker.transform.position = new Vector3(0f, 50f, 5f);
        FrontEndTestHooks.StepPhysics();
        Expect.Near(1f, DragOneItem(list, CentreX, CentreY), 1e-3f, "with the blocker moved away it drags again");

        target.transform.position = new Vector3(0f, 0f, 250f);
        FrontEndTestHooks.StepPhysics();
        Expect.Near(0f, DragOneItem(list, CentreX, CentreY), 1e-6f, "a target beyond 200 units cannot be hit");
        target.transform.position = new Vector3(0f, 0f, 150f);
        FrontEndTestHooks.StepPhysics();
        Expect.Near(1f, DragOneItem(list, CentreX, CentreY), 1e-3f, "one within 200 units can");

        Expect.Near(0f, DragOneItemWithFinger(list, 5), 1e-6f, "finger 5 is beyond the table");
    }

    static float DragOneItemWithFinger(ScriptUnderTest list, int fingerId)
    {
        float before = list.Get<float>("scrollPosition");
        FrontEnd.Touch(fingerId, CentreX, CentreY, TouchPhase.Began);
        FrontEnd.Frame();
        FrontEnd.Touch(fingerId, CentreX - 150f, CentreY, TouchPhase.Moved);
        FrontEnd.Frame();
        float moved = list.Get<float>("scrollPosition") - before;
        FrontEnd.Touch(fingerId, CentreX - 150f, CentreY, TouchPhase.Canceled);
        FrontEnd.Frame();
        FrontEnd.NoInput();
        return moved;
    }

    // Practically endless: far from either end the list moves freely; it
    // stops only 0.12 item beyond 0 and 10000.
    public static void TheDragStopsOnlyAtTheEnds()
    {
        FrontEndTestHooks.ClearScene();
        NewCamera();
        GameObject target = NewBox("Target", 10f);
        ScriptUnderTest list = NewList(target.transform);
        float[] starts = { 4900f, 5100f, 0f, 10000f };
        float[] pulls = { 450f, -450f, -450f, 450f };   // pixels to the left
        float[] expected = { 4903f, 5097f, -0.12f, 10000.12f };
        for (int row = 0; row < starts.Length; ++row) {
            string what = "from " + starts[row] + " pulled " + pulls[row];
            list.Set("scrollPosition", starts[row]);
            list.Set("targetIndex", (int)starts[row]);
            FrontEnd.Touch(0, CentreX, CentreY, TouchPhase.Began);
            FrontEnd.Frame();
            FrontEnd.Touch(0, CentreX - pulls[row], CentreY, TouchPhase.Moved);
            FrontEnd.Frame();
            Expect.Near(expected[row], list.Get<float>("scrollPosition"), 1e-3f, what);
            FrontEnd.Touch(0, CentreX - pulls[row], CentreY, TouchPhase.Ended);
            FrontEnd.Frame();
            FrontEnd.NoInput();
        }
    }

    // A click on the target (under 5 units) changes nothing; a mouse flick
    // on it moves the target.
    public static void AClickKeepsTheTargetAndAMouseFlickMovesIt()
    {
        FrontEndTestHooks.ClearScene();
        NewCamera();
        GameObject target = NewBox("Target", 10f);
        ScriptUnderTest list = NewList(target.transform);
        FrontEndTestHooks.SetMouse(CentreX, CentreY, true);
        FrontEnd.Frame();
        FrontEndTestHooks.SetMouse(CentreX + 3f, CentreY, false);
        FrontEnd.Frame();
        Expect.Equal(5000, list.Get<int>("targetIndex"), "a click keeps the target");

        float[] xs = { 280f, 250f, 200f, 130f };
        for (int i = 0; i < xs.Length; ++i) {
            FrontEndTestHooks.SetMouse(xs[i], CentreY, i < xs.Length - 1);
            FrontEnd.Frame();
        }
        FrontEnd.NoInput();
        Expect.True(list.Get<int>("targetIndex") > 5000, "a flick to the left moves the target on");
    }

    public static void WithoutAMainCameraNothingCanBeHit()
    {
        FrontEndTestHooks.ClearScene();
        GameObject target = NewBox("Target", 10f);
        ScriptUnderTest list = NewList(target.transform);
        Expect.Near(0f, DragOneItem(list, CentreX, CentreY), 1e-6f, "no drag without a main camera");
        FrontEndTestHooks.SetMouse(CentreX, CentreY, true);
        FrontEnd.Frame();
        FrontEnd.NoInput();
        FrontEnd.Frame();
        Expect.Equal(0, list.Get<int>("mouseHeld"), "no mouse drag either");
    }
}
