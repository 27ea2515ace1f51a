using System;
using System.Collections.Generic;
using VeltoEngine;

// The two-axis swipe list, both copies: each axis drags, flicks, overscrolls
// and settles on its own; taps step x only; the copies differ in the
// overscroll (a setting or fixed) and in the fingers they follow.
public static class ScrollList2DTests
{
    static Type[] Copies()
    {
        return FrontEnd.Copies("ScrollList2D", true);
    }

    static bool IsScriptLanguageCopy(Type type)
    {
        return FrontEnd.CopyName(type) == "Assembly-VeltoScript";
    }

    // Items 100 x 50 units, 0 .. 10 on both axes (the default), the whole
    // screen as touch area.
    static ScriptUnderTest NewList(Type type)
    {
        FrontEnd.NoInput();
        ScriptUnderTest list = FrontEnd.Add(type, "Grid");
        list.Set("manualInitialize", true);
        list.Set("itemSize", new Vector2(100f, 50f));
        list.Call("SetTouchRect", new Rect(0f, 0f, 480f, 320f));
        list.Call("Initialize");
        FrontEnd.Frame();
        return list;
    }

    static void PlaceAt(ScriptUnderTest list, Vector2 item)
    {
        list.Set("targetIndex", item);
        list.Set("scrollPosition", item);
        list.Set("velocity", Vector2.zero);
    }

    sealed class Drag
    {
        public string name;
        public Vector2 start;
        public Vector2[] points;    // screen pixels, origin bottom-left: press, moves, release
        public Vector2 expected;
        public Vector2 lowest = new Vector2(float.NaN, float.NaN);
        public Vector2 highest = new Vector2(float.NaN, float.NaN);

        public Drag(string caseName, Vector2 from, Vector2[] path, Vector2 expectedTarget)
        {
            name = caseName;
            start = from;
            points = path;
            expected = expectedTarget;
        }
    }

    static Vector2 P(float x, float y)
    {
        return new Vector2(x, y);
    }

    static Drag[] Drags()
    {
        return new Drag[] {
            new Drag("a diagonal drag held still moves both axes by one item", P(0f, 0f),
                new Vector2[] { P(300f, 200f), P(200f, 250f), P(200f, 250f), P(200f, 250f), P(200f, 250f),
                    P(200f, 250f), P(200f, 250f) }, P(1f, 1f)) { highest = P(1f, 1f) },
            new Drag("a flick on x leaves y on its target", P(0f, 0f),
                new Vector2[] { P(300f, 200f), P(280f, 201f), P(250f, 202f), P(210f, 203f) }, P(2f, 0f)),
            new Drag("a flick on y leaves x on its target", P(2f, 2f),
                new Vector2[] { P(300f, 100f), P(301f, 110f), P(302f, 125f), P(303f, 145f) }, P(2f, 4f)),
            new Drag("a drag past the first items stops at the overscroll and settles on them", P(0f, 0f),
                new Vector2[] { P(100f, 300f), P(300f, 200f), P(479f, 10f), P(479f, 10f) }, P(0f, 0f))
                { lowest = P(-0.12f, -0.12f) },
            new Drag("a drag past the last items stops at the overscroll and settles on them", P(10f, 10f),
                new Vector2[] { P(400f, 10f), P(200f, 100f), P(0f, 310f), P(0f, 310f) }, P(10f, 10f))
                { highest = P(10.12f, 10.12f) },
        };
    }

    public static void EachAxisDragsAndSettlesOnItsOwn()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in Copies()) {
            ScriptUnderTest list = NewList(type);
            foreach (Drag d in Drags()) {
                string what = list.Copy + ": " + d.name;
                PlaceAt(list, d.start);
                Vector2 lowest = P(float.MaxValue, float.MaxValue);
                Vector2 highest = P(float.MinValue, float.MinValue);
                int last = d.points.Length - 1;
                for (int i = 0; i <= last; ++i) {
                    TouchPhase phase = i == 0 ? TouchPhase.Began : i < last ? TouchPhase.Moved : TouchPhase.Ended;
                    FrontEnd.Touch(0, d.points[i].x, d.points[i].y, phase);
                    FrontEnd.Frame();
                    Vector2 position = list.Get<Vector2>("scrollPosition");
                    lowest = P(Math.Min(lowest.x, position.x), Math.Min(lowest.y, position.y));
                    highest = P(Math.Max(highest.x, position.x), Math.Max(highest.y, position.y));
                }
                if (!float.IsNaN(d.lowest.x)) {
                    Expect.Near(d.lowest.x, lowest.x, 1e-5f, what + ": lowest x");
                    Expect.Near(d.lowest.y, lowest.y, 1e-5f, what + ": lowest y");
                }
                if (!float.IsNaN(d.highest.x)) {
                    Expect.Near(d.highest.x, highest.x, 1e-4f, what + ": highest x");
                    Expect.Near(d.highest.y, highest.y, 1e-4f, what + ": highest y");
                }
                FrontEnd.NoInput();
                FrontEnd.Frames(96);
                Expect.Same(d.expected, list.Get<Vector2>("targetIndex"), what + ": target");
                Vector2 settled = list.Get<Vector2>("scrollPosition");
                Expect.Near(d.expected.x, settled.x, 1e-3f, what + ": settled x");
                Expect.Near(d.expected.y, settled.y, 1e-3f, what + ": settled y");
            }
        }
    }

    // Taps step along x only, within 0 .. the last column.
    public static void TapsStepAlongXOnly()
    {
        FrontEndTestHooks.ClearScene();
        Vector2[] starts = { P(3f, 4f), P(10f, 4f), P(0f, 7f) };
        float[] xs = { 400f, 400f, 100f };
        Vector2[] expected = { P(4f, 4f), P(10f, 4f), P(0f, 7f) };
        foreach (Type type in Copies()) {
            ScriptUnderTest list = NewList(type);
            for (int row = 0; row < starts.Length; ++row) {
                string what = list.Copy + ": tap at " + xs[row] + " from " + starts[row];
                PlaceAt(list, starts[row]);
                FrontEndTestHooks.SetMouse(xs[row], 160f, true);
                FrontEnd.Frame();
                FrontEndTestHooks.SetMouse(xs[row] + 2f, 161f, false);
                FrontEnd.Frame();
                Expect.Same(expected[row], list.Get<Vector2>("targetIndex"), what);
                FrontEnd.NoInput();
            }
        }
    }

    public static void SetUpAndTheCopiesDifferences()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in Copies()) {
            string copy = FrontEnd.CopyName(type);
            ScriptUnderTest list = FrontEnd.Add(type, "Grid");
            Expect.Same(P(200f, 50f), list.Get<Vector2>("itemSize"), copy + ": default item size");
            Expect.Same(P(10f, 10f), list.Get<Vector2>("lastIndex"), copy + ": default last index");
            Expect.Same(P(0.2f, 0.2f), list.Get<Vector2>("flickThreshold"), copy + ": default threshold");
            Expect.Same(P(20f, 20f), list.Get<Vector2>("maxSpeed"), copy + ": default speed limit");
            bool scriptLanguage = IsScriptLanguageCopy(type);
            Expect.Equal(scriptLanguage, list.HasField("overscroll"), copy + ": overscroll as a setting");
            if (scriptLanguage)
                Expect.Same(0.12f, list.Get<float>("overscroll"), copy + ": default overscroll");
            Expect.Equal(scriptLanguage ? 5 : 20, list.Get<int[]>("fingerHeld").Length, copy + ": fingers followed");

            // The start position is the whole item nearest to the old target.
            list.Set("manualInitialize", true);
            list.Set("targetIndex", P(2.5f, 3.5f));
            list.Set("startIndex", P(6f, 1f));
            list.Set("itemSize", P(64f, 32f));
            list.Call("Initialize");
            Expect.Same(P(2f, 4f), list.Get<Vector2>("scrollPosition"), copy + ": rounded start");
            Expect.Same(P(6f, 1f), list.Get<Vector2>("targetIndex"), copy + ": start item");
            Expect.Same(P(1f / 64f, 1f / 32f), list.Get<Vector2>("itemScale"), copy + ": item scale");
        }
    }

    // The script-language copy's overscroll is a setting.
    public static void TheOverscrollSettingLimitsTheDrag()
    {
        FrontEndTestHooks.ClearScene();
        ScriptUnderTest list = NewList(Copies()[0]);
        list.Set("overscroll", 0.5f);
        PlaceAt(list, P(0f, 0f));
        FrontEnd.Touch(0, 100f, 300f, TouchPhase.Began);
        FrontEnd.Frame();
        FrontEnd.Touch(0, 479f, 10f, TouchPhase.Moved);
        FrontEnd.Frame();
        Expect.Same(P(-0.5f, -0.5f), list.Get<Vector2>("scrollPosition"), "the drag stops at the set overscroll");
        FrontEnd.Touch(0, 479f, 10f, TouchPhase.Canceled);
        FrontEnd.Frame();
        FrontEnd.NoInput();
    }

    public static void TheStartWarningsNameWhatIsMissing()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in Copies()) {
            string copy = FrontEnd.CopyName(type);
            FrontEnd.CaptureLog();
            ScriptUnderTest list = FrontEnd.Add(type, "Grid");
            list.Set("itemSize", P(0f, 0f));
            list.Set("inputEnabled", false);
            FrontEnd.Frame();
            List<string> log = FrontEnd.TakeLog();
            Expect.Equal(2, log.Count, copy + ": two warnings: " + string.Join("|", log));

            FrontEnd.CaptureLog();
            FrontEnd.Add(type, "Column").Set("itemSize", P(0f, 50f));
            FrontEnd.Frame();
            Expect.Equal(0, FrontEnd.TakeLog().Count, copy + ": only the size (0, 0) is warned about");
        }
    }

    // Finger ids beyond the copy's table are ignored, as are drags while an
    // item size is not positive.
    public static void FingersBeyondTheTableAndEmptyItemsAreIgnored()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in Copies()) {
            string copy = FrontEnd.CopyName(type);
            ScriptUnderTest list = NewList(type);
            int[] ids = { 4, 5, 19, 20, -1 };
            int table = list.Get<int[]>("fingerHeld").Length;
            foreach (int id in ids) {
                string what = copy + ": finger " + id;
                bool followed = id >= 0 && id < table;
                PlaceAt(list, P(0f, 0f));
                FrontEnd.Touch(id, 300f, 200f, TouchPhase.Began);
                FrontEnd.Frame();
                FrontEnd.Touch(id, 200f, 200f, TouchPhase.Moved);
                FrontEnd.Frame();
                Expect.Near(followed ? 1f : 0f, list.Get<Vector2>("scrollPosition").x, 1e-5f, what);
                FrontEnd.Touch(id, 200f, 200f, TouchPhase.Canceled);
                FrontEnd.Frame();
                FrontEnd.NoInput();
            }

            list.Set("itemSize", P(100f, 0f));
            list.Call("Initialize");
            PlaceAt(list, P(0f, 0f));
            FrontEnd.Touch(0, 300f, 200f, TouchPhase.Began);
            FrontEnd.Frame();
            FrontEnd.Touch(0, 200f, 250f, TouchPhase.Ended);
            FrontEnd.Frame();
            FrontEnd.NoInput();
            Expect.Same(P(0f, 0f), list.Get<Vector2>("scrollPosition"), copy + ": no drag with an empty item height");
        }
    }
}
