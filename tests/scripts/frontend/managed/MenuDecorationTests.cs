using System;
using VeltoEngine;

// The scroll-driven decorations of the script-language module: objects
// turned and laid out by their lists' positions, lists placed in bands
// around their objects on the screen, and viewers spun.
public static class MenuDecorationTests
{
    static Type Script(string className)
    {
        return FrontEnd.Copies(className, false)[0];
    }

    static ScriptUnderTest Add(GameObject gameObject, string className)
    {
        return new ScriptUnderTest((MonoBehaviour)gameObject.AddComponent(Script(className)));
    }

    public static void TheTurntableTurnsNinetyDegreesPerItem()
    {
        FrontEndTestHooks.ClearScene();
        GameObject dial = FrontEndTestHooks.NewGameObject("Dial");
        ScriptUnderTest list = Add(dial, "ObjectScrollList");
        list.Set("manualInitialize", true);
        list.Set("updateEnabled", false);
        ScriptUnderTest turntable = Add(dial, "ListTurntable");
        turntable.Set("scrollList", list.behaviour);
        float[] positions = { 0f, 0.5f, 1f, 3.25f };
        foreach (float s in positions) {
            list.Set("scrollPosition", s);
            FrontEnd.Frame();
            float expected = (s * 90f) % 360f;
            Expect.Near(expected, dial.transform.eulerAngles.y, 1e-3f, "turned at position " + s);
        }
    }

    public static void TheCarouselLaysItsItemsOutByThePosition()
    {
        FrontEndTestHooks.ClearScene();
        GameObject row = FrontEndTestHooks.NewGameObject("Row");
        Transform[] items = new Transform[5];
        for (int i = 0; i < items.Length; ++i)
            items[i] = FrontEndTestHooks.NewGameObject("Item " + i).transform;
        ScriptUnderTest carousel = Add(row, "ListCarousel");
        carousel.Set("items", items);
        FrontEnd.Frame();
        ScriptUnderTest list = new ScriptUnderTest((MonoBehaviour)row.GetComponent(Script("ScrollList")));
        Expect.True(list.behaviour != null, "a list added");
        Expect.Equal(4, list.Get<int>("lastIndex"), "last index");
        Expect.Equal(2, list.Get<int>("targetIndex"), "glides to the middle item");
        Expect.Equal(2, list.Get<int>("startIndex"), "start index");
        Expect.Same(120f, list.Get<float>("itemWidth"), "480 / 4 pixels per item");
        Expect.Same(0.25f, carousel.Get<float>("step"), "step");
        Expect.Same(115f, carousel.Get<float>("span"), "span");
        Expect.Equal(false, list.Get<bool>("tapStepping"), "no tap stepping");
        Expect.Same(new Rect(0f, 0f, 480f, 320f), list.Get<Rect>("touchRect"), "the whole screen");
        Expect.True(list.Get<float>("scrollPosition") > 3f, "starts at the last item");

        list.Set("updateEnabled", false);
        list.Set("scrollPosition", 2f);
        FrontEnd.Frame();
        float[] xs = { -57.5f, -28.75f, 0f, 28.75f, 57.5f };
        for (int i = 0; i < items.Length; ++i) {
            Expect.Near(xs[i], items[i].position.x, 1e-4f, "item " + i + " x");
            Expect.Same(i == 2 ? 1f : 0f, items[i].position.y, "item " + i + " y");
        }
        list.Set("scrollPosition", 2.25f);
        FrontEnd.Frame();
        Expect.Near(0.75f, items[2].position.y, 1e-5f, "item 2 lowered a quarter");
        Expect.Near(0.25f, items[3].position.y, 1e-5f, "item 3 raised a quarter");
    }

    public static void ACarouselOfOneItemStopsAtItsDivision()
    {
        FrontEndTestHooks.ClearScene();
        GameObject row = FrontEndTestHooks.NewGameObject("Row");
        ScriptUnderTest carousel = Add(row, "ListCarousel");
        carousel.Set("items", new Transform[] { FrontEndTestHooks.NewGameObject("Only").transform });
        FrontEnd.CaptureLog();
        FrontEnd.Frame();
        string log = string.Join("|", FrontEnd.TakeLog().ToArray());
        Expect.True(log.Contains("DivideByZeroException"), "divide by zero reported: " + log);
        Expect.Same(1f, carousel.Get<float>("step"), "step keeps its default");
    }

    public static void TheSpinnerTurnsViewersTenDegreesPerSecond()
    {
        FrontEndTestHooks.ClearScene();
        GameObject spinner = FrontEndTestHooks.NewGameObject("Spinner");
        ScriptUnderTest spin = Add(spinner, "PageSpinner");
        Expect.Equal(3, spin.Get<Array>("viewers").Length, "three viewer slots");
        Array viewers = Array.CreateInstance(Script("MenuPage"), 2);
        for (int i = 0; i < 2; ++i) {
            GameObject viewer = FrontEndTestHooks.NewGameObject("Viewer " + i);
            viewer.AddComponent(Script("ScrollList"));
            viewers.SetValue(viewer.AddComponent(Script("MenuPage")), i);
        }
        spin.Set("viewers", viewers);
        FrontEnd.Frames(16);
        foreach (object viewer in viewers) {
            float angle = new ScriptUnderTest((MonoBehaviour)viewer).Get<float>("angle");
            Expect.Near(16f * FrontEnd.Step * 10f, angle, 1e-4f, "ten degrees per second");
        }
    }

    // Two lists whose objects show at (240, 240) and (240, 80) on the
    // 480 x 320 screen get the upper and the lower half as their bands.
    public static void AnchoredListsGetBandsAroundTheirObjects()
    {
        FrontEndTestHooks.ClearScene();
        GameObject camera = FrontEndTestHooks.NewGameObject("Main Camera");
        camera.AddComponent(typeof(Camera));
        camera.tag = "MainCamera";
        Camera view = camera.GetComponent<Camera>();
        // Straight ahead of the camera the screen's y grows linearly with y.
        float perUnit = view.WorldToScreenPoint(new Vector3(0f, 1f, 10f)).y - 160f;
        Vector3 upper = new Vector3(0f, 80f / perUnit, 10f);
        Vector3 lower = new Vector3(0f, -80f / perUnit, 10f);
        GameObject first = FrontEndTestHooks.NewGameObject("First");
        first.transform.position = upper;
        GameObject second = FrontEndTestHooks.NewGameObject("Second");
        second.transform.position = lower;
        Type listType = Script("ScrollList");
        Array lists = Array.CreateInstance(listType, 2);
        lists.SetValue(first.AddComponent(listType), 0);
        lists.SetValue(second.AddComponent(listType), 1);
        foreach (object list in lists)
            new ScriptUnderTest((MonoBehaviour)list).Set("manualInitialize", true);
        GameObject layoutObject = FrontEndTestHooks.NewGameObject("Layout");
        ScriptUnderTest layout = Add(layoutObject, "AnchoredListLayout");
        layout.Set("lists", lists);
        FrontEnd.Frame();
        Rect[] rects = layout.Get<Rect[]>("listRects");
        ExpectRect(new Rect(240f, 80f, 480f, 160f), rects[0], "first band before the wait");
        ExpectRect(new Rect(240f, 240f, 480f, 160f), rects[1], "second band before the wait");
        FrontEnd.Frames(17);
        ExpectRect(new Rect(0f, 0f, 480f, 160f), rects[0], "first band");
        ExpectRect(new Rect(0f, 160f, 480f, 160f), rects[1], "second band");
        ScriptUnderTest secondList = new ScriptUnderTest((MonoBehaviour)lists.GetValue(1));
        Expect.Same(144f, secondList.Get<float>("itemWidth"), "30 % of the screen per item");
        Expect.Equal(10, secondList.Get<int>("lastIndex"), "eleven items");
        ExpectRect(rects[1], secondList.Get<Rect>("touchRect"), "the band as touch area");
        secondList.Set("updateEnabled", false);
        secondList.Set("scrollPosition", 0.5f);
        FrontEnd.Frame();
        Expect.Near(45f, second.transform.eulerAngles.y, 1e-3f, "the list's object turned");
    }

    static void ExpectRect(Rect expected, Rect actual, string what)
    {
        Expect.Near(expected.x, actual.x, 0.01f, what + " x");
        Expect.Near(expected.y, actual.y, 0.01f, what + " y");
        Expect.Near(expected.width, actual.width, 0.01f, what + " width");
        Expect.Near(expected.height, actual.height, 0.01f, what + " height");
    }
}
