using System;
using System.Collections.Generic;
using VeltoEngine;

// The one-axis swipe list, both copies: gestures of touches and the mouse over
// frames of 1/32 s (flicks, thresholds, overscroll, taps, cancelled and
// out-of-area touches), the release decision at exact values, set-up,
// settling in real time, and the mended faults (finger ids beyond the table,
// no item width, log lines only with the debug switch).
public static class ScrollListTests
{
    const float Y = 160f;

    static Type[] Copies()
    {
        return FrontEnd.Copies("ScrollList", true);
    }

    // Items 100 units wide, 0 .. 4, the whole 480 x 320 screen as touch area,
    // initialised by the test; one frame run so that Start has run.
    static ScriptUnderTest NewList(Type type)
    {
        FrontEnd.NoInput();
        ScriptUnderTest list = FrontEnd.Add(type, "List");
        list.Set("manualInitialize", true);
        list.Set("itemWidth", 100f);
        list.Set("lastIndex", 4);
        list.Call("SetTouchRect", new Rect(0f, 0f, 480f, 320f));
        list.Call("Initialize");
        FrontEnd.Frame();
        return list;
    }

    static void PlaceAt(ScriptUnderTest list, int item)
    {
        list.Set("targetIndex", item);
        list.Set("scrollPosition", (float)item);
        list.Set("velocity", 0f);
    }

    enum Pointer { Touch, Mouse, FingerAsMouse }

    sealed class Gesture
    {
        public string name;
        public Pointer pointer;
        public int start;
        public float[] xs;          // press, moves, release (screen pixels)
        public bool cancelled;      // the touch ends cancelled
        public Rect touchRect = new Rect(0f, 0f, 480f, 320f);
        public bool tapStepping = true;
        public int expected;
        public float lowest = float.NaN;    // the lowest position during the drag, when checked
        public float highest = float.NaN;   // the highest

        public Gesture(string caseName, Pointer kind, int startItem, float[] positions, int expectedTarget)
        {
            name = caseName;
            pointer = kind;
            start = startItem;
            xs = positions;
            expected = expectedTarget;
        }
    }

    static Gesture[] Gestures()
    {
        return new Gesture[] {
            new Gesture("a slow drag held still within 0.2 item falls back", Pointer.Touch, 0,
                new float[] { 300f, 290f, 285f, 285f, 285f, 285f, 285f, 285f }, 0),
            new Gesture("a drag held still beyond 0.2 item settles on the nearest", Pointer.Touch, 0,
                new float[] { 300f, 240f, 240f, 240f, 240f, 240f, 240f, 240f }, 1),
            new Gesture("a fast flick carries on past the nearest item", Pointer.Touch, 0,
                new float[] { 300f, 280f, 250f, 210f }, 2),
            new Gesture("a fast flick backwards", Pointer.Touch, 3,
                new float[] { 200f, 220f, 250f, 290f }, 1),
            new Gesture("a flick past the last item ends on it", Pointer.Touch, 3,
                new float[] { 400f, 300f, 150f, 0f }, 4) { highest = 4.12f },
            new Gesture("a flick past the first item ends on it", Pointer.Touch, 1,
                new float[] { 100f, 200f, 350f, 479f }, 0) { lowest = -0.12f },
            new Gesture("a touch beginning outside the area does not move the list", Pointer.Touch, 0,
                new float[] { 300f, 250f, 150f, 100f }, 0) { touchRect = new Rect(0f, 0f, 240f, 320f),
                lowest = 0f, highest = 0f },
            new Gesture("a touch beginning inside goes on moving it outside", Pointer.Touch, 0,
                new float[] { 300f, 200f, 100f, 100f }, 3) { touchRect = new Rect(240f, 0f, 240f, 320f),
                highest = 2f },
            new Gesture("a cancelled touch settles back on its target", Pointer.Touch, 0,
                new float[] { 300f, 250f, 150f, 100f }, 0) { cancelled = true, highest = 2f },
            new Gesture("a mouse flick", Pointer.Mouse, 0,
                new float[] { 300f, 280f, 250f, 210f }, 2),
            new Gesture("a mouse drag beginning outside the area", Pointer.Mouse, 0,
                new float[] { 300f, 250f, 150f, 100f }, 0) { touchRect = new Rect(0f, 0f, 240f, 320f),
                lowest = 0f, highest = 0f },
            new Gesture("a click in the right half steps forward", Pointer.Mouse, 0,
                new float[] { 400f, 402f }, 1),
            new Gesture("a click in the left half steps back", Pointer.Mouse, 2,
                new float[] { 100f, 97f }, 1),
            new Gesture("a click back at the first item keeps it", Pointer.Mouse, 0,
                new float[] { 100f, 100f }, 0),
            new Gesture("a click forward at the last item keeps it", Pointer.Mouse, 4,
                new float[] { 400f, 400f }, 4),
            new Gesture("without tap stepping a click changes nothing", Pointer.Mouse, 0,
                new float[] { 400f, 402f }, 0) { tapStepping = false },
            new Gesture("a click of 5 units is a drag, not a tap", Pointer.Mouse, 0,
                new float[] { 400f, 395f }, 0),
            new Gesture("a finger tap also reported as the mouse is stepped, then set back", Pointer.FingerAsMouse,
                0, new float[] { 400f, 402f }, 0),
            // Both paths push the same history: the touch path's release sees
            // a slower flick than the mouse path's and decides on item 1.
            new Gesture("a finger flick also reported as the mouse", Pointer.FingerAsMouse, 0,
                new float[] { 300f, 280f, 250f, 210f }, 1),
        };
    }

    static void Run(ScriptUnderTest list, Gesture g)
    {
        string what = list.Copy + ": " + g.name;
        PlaceAt(list, g.start);
        list.Set("tapStepping", g.tapStepping);
        list.Call("SetTouchRect", g.touchRect);
        float lowest = float.MaxValue;
        float highest = float.MinValue;
        int last = g.xs.Length - 1;
        for (int i = 0; i <= last; ++i) {
            float x = g.xs[i];
            TouchPhase phase = i == 0 ? TouchPhase.Began
                : i < last ? TouchPhase.Moved : g.cancelled ? TouchPhase.Canceled : TouchPhase.Ended;
            FrontEndTestHooks.ClearTouches();
            if (g.pointer != Pointer.Mouse)
                FrontEndTestHooks.AddTouch(0, x, Y, (int)phase);
            if (g.pointer != Pointer.Touch)
                FrontEndTestHooks.SetMouse(x, Y, i < last);
            FrontEnd.Frame();
            float position = list.Get<float>("scrollPosition");
            lowest = Math.Min(lowest, position);
            highest = Math.Max(highest, position);
        }
        if (!float.IsNaN(g.lowest))
            Expect.Near(g.lowest, lowest, 1e-5f, what + ": lowest position of the drag");
        if (!float.IsNaN(g.highest))
            Expect.Near(g.highest, highest, 1e-5f, what + ": highest position of the drag");
        FrontEnd.NoInput();
        FrontEnd.Frames(96);
        Expect.Equal(g.expected, list.Get<int>("targetIndex"), what + ": target");
        Expect.Near(g.expected, list.Get<float>("scrollPosition"), 1e-3f, what + ": settled position");
        Expect.Equal(0, list.Get<int>("mouseHeld"), what + ": mouse freed");
        Expect.Equal(0, list.Get<int[]>("fingerHeld")[0], what + ": finger freed");
    }

    public static void GesturesEndOnTheirItems()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in Copies()) {
            ScriptUnderTest list = NewList(type);
            foreach (Gesture g in Gestures())
                Run(list, g);
        }
    }

    sealed class Release
    {
        public string name;
        public int target;
        public float position;     // where the drag is at the release
        public float mean;         // the mean of the history before it
        public int expected;
        public float velocity;     // after the release (0 unless a flick decided)

        public Release(string caseName, int from, float at, float historyMean, int expectedTarget, float speed)
        {
            name = caseName;
            target = from;
            position = at;
            mean = historyMean;
            expected = expectedTarget;
            velocity = speed;
        }
    }

    // The flick decision at exact values: a finger held, its anchor and
    // history set, released at x = 0 with items 128 units wide (an exact
    // scale), so that the release position equals the anchor.
    public static void TheReleaseDecidesAtExactValues()
    {
        FrontEndTestHooks.ClearScene();
        Release[] cases = {
            new Release("held still 0.19 away keeps the target", 0, 0.19f, 0.19f, 0, 0f),
            new Release("held still exactly 0.2 ahead keeps the target", 0, 0.2f, 0.2f, 0, 0f),
            new Release("projected exactly 0.2 behind keeps the target", 0, -0.1f, 0f, 0, 0f),
            new Release("held still 0.6 away settles on the nearest", 0, 0.6f, 0.6f, 1, 0f),
            new Release("projected 2.5 rounds to 2", 0, 1.25f, 0f, 2, 1.25f),
            new Release("projected 3.5 rounds to 4", 0, 1.75f, 0f, 4, 1.75f),
            new Release("beyond the last item ends on it", 2, 4.12f, 2f, 4, 2.12f),
            new Release("before the first item ends on it", 1, -0.12f, 1f, 0, -1.12f),
        };
        foreach (Type type in Copies()) {
            ScriptUnderTest list = NewList(type);
            list.Set("itemWidth", 128f);
            list.Call("Initialize");
            foreach (Release r in cases) {
                string what = list.Copy + ": " + r.name;
                PlaceAt(list, r.target);
                list.Get<int[]>("fingerHeld")[0] = 1;
                list.Set("dragAnchor", r.position);
                float[] history = list.Get<float[]>("positionHistory");
                for (int i = 0; i < history.Length; ++i)
                    history[i] = r.mean;
                FrontEnd.Touch(0, 0f, Y, TouchPhase.Ended);
                FrontEnd.Frame();
                Expect.Same(r.position, list.Get<float>("scrollPosition"), what + ": release position");
                Expect.Equal(r.expected, list.Get<int>("targetIndex"), what + ": target");
                Expect.Near(r.velocity, list.Get<float>("velocity"), 1e-5f, what + ": velocity");
                Expect.Same(r.position, history[0], what + ": history after the release");
                FrontEnd.NoInput();
            }
        }
    }

    public static void TheTapAreasAndSetUp()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in Copies()) {
            string copy = FrontEnd.CopyName(type);
            ScriptUnderTest list = FrontEnd.Add(type, "List");
            Expect.Equal(true, list.Get<bool>("updateEnabled"), copy + ": default updateEnabled");
            Expect.Equal(true, list.Get<bool>("tapStepping"), copy + ": default tapStepping");
            Expect.Same(0f, list.Get<float>("itemWidth"), copy + ": default itemWidth");
            Expect.Same(0.2f, list.Get<float>("flickThreshold"), copy + ": default flickThreshold");
            Expect.Same(20f, list.Get<float>("maxSpeed"), copy + ": default maxSpeed");
            Expect.Same(Matrix4x4.identity, list.Get<Matrix4x4>("guiMatrix"), copy + ": default guiMatrix");
            Expect.Equal(5, list.Get<int[]>("fingerHeld").Length, copy + ": fingers followed");
            Expect.Equal(5, list.Get<float[]>("positionHistory").Length, copy + ": history length");

            list.Call("SplitTapAreas", new Rect(10f, 20f, 300f, 40f));
            Expect.Same(new Rect(10f, 20f, 150f, 40f), list.Get<Rect>("prevTapRect"), copy + ": back half");
            Expect.Same(new Rect(160f, 20f, 150f, 40f), list.Get<Rect>("nextTapRect"), copy + ": forward half");
            list.Call("SetTapAreas", new Rect(1f, 2f, 3f, 4f), new Rect(5f, 6f, 7f, 8f));
            Expect.Same(new Rect(5f, 6f, 7f, 8f), list.Get<Rect>("nextTapRect"), copy + ": set tap area");

            // Tap areas set before Initialize stay; zero ones become the halves
            // of the touch area; a zero matrix becomes the identity.
            list.Set("itemWidth", 50f);
            list.Call("SetTouchRect", new Rect(0f, 0f, 200f, 100f));
            list.Set("guiMatrix", Matrix4x4.zero);
            list.Call("Initialize");
            Expect.Same(0.02f, list.Get<float>("itemScale"), copy + ": item scale");
            Expect.Same(new Rect(1f, 2f, 3f, 4f), list.Get<Rect>("prevTapRect"), copy + ": tap area kept");
            Expect.Same(Matrix4x4.identity, list.Get<Matrix4x4>("guiMatrix"), copy + ": zero matrix replaced");
            list.Set("prevTapRect", new Rect(0f, 0f, 0f, 0f));
            list.Call("Initialize");
            Expect.Same(new Rect(0f, 0f, 100f, 100f), list.Get<Rect>("prevTapRect"), copy + ": back half of the area");
            Expect.Same(new Rect(100f, 0f, 100f, 100f), list.Get<Rect>("nextTapRect"),
                copy + ": forward half of the area");

            Expect.Same(2.5f, (float)list.Call("Mean", new float[] { 1f, 2f, 3f, 4f }), copy + ": mean");
            float[] filled = new float[3];
            list.Call("Fill", filled, 7f);
            Expect.Same(7f, filled[2], copy + ": fill");
        }
    }

    // Initialize starts at the old target and glides to the start item.
    public static void InitializeGlidesFromTheOldTargetToTheStartItem()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in Copies()) {
            string copy = FrontEnd.CopyName(type);
            FrontEnd.NoInput();
            ScriptUnderTest list = FrontEnd.Add(type, "List");
            list.Set("itemWidth", 100f);
            list.Set("lastIndex", 4);
            list.Set("startIndex", 3);
            // Start initialises after 0.2 s of game time.
            FrontEnd.Frames(6);
            Expect.Equal(0, list.Get<int>("targetIndex"), copy + ": not yet initialised at 0.19 s");
            FrontEnd.Frames(2);
            Expect.Equal(3, list.Get<int>("targetIndex"), copy + ": initialised by 0.25 s");
            Expect.Same(0.01f, list.Get<float>("itemScale"), copy + ": item scale");
            float first = list.Get<float>("scrollPosition");
            FrontEnd.Frame();
            float second = list.Get<float>("scrollPosition");
            Expect.True(first >= 0f && first < 0.1f && second > first && second < 3f,
                copy + ": starts at 0 and moves on (" + first + ", " + second + ")");
            FrontEnd.Frames(96);
            Expect.Near(3f, list.Get<float>("scrollPosition"), 1e-3f, copy + ": arrives at item 3");

            ScriptUnderTest manual = FrontEnd.Add(type, "Manual");
            manual.Set("manualInitialize", true);
            manual.Set("startIndex", 2);
            FrontEnd.Frames(16);
            Expect.Equal(0, manual.Get<int>("targetIndex"), copy + ": manual lists wait for their owner");
        }
    }

    public static void TheStartWarningNamesMissingInput()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in Copies()) {
            string copy = FrontEnd.CopyName(type);
            FrontEnd.CaptureLog();
            ScriptUnderTest list = FrontEnd.Add(type, "List");
            list.Set("inputEnabled", false);
            list.Set("itemWidth", 100f);
            FrontEnd.Frame();
            List<string> log = FrontEnd.TakeLog();
            Expect.Equal(1, log.Count, copy + ": one warning");
            Expect.True(log.Count == 1 && log[0].StartsWith("Warning: "), copy + ": a warning " + string.Join("|", log));

            FrontEnd.CaptureLog();
            FrontEnd.Add(type, "Quiet").Set("itemWidth", 100f);
            FrontEnd.Frame();
            Expect.Equal(0, FrontEnd.TakeLog().Count, copy + ": no warning with input");
        }
    }

    // Settling towards the target by the damping step on real time.
    static float[] SettleTrace(ScriptUnderTest list, int frames)
    {
        PlaceAt(list, 0);
        list.Set("targetIndex", 3);
        float[] trace = new float[frames];
        for (int i = 0; i < frames; ++i) {
            FrontEnd.Frame();
            trace[i] = list.Get<float>("scrollPosition");
        }
        return trace;
    }

    public static void SettlingRunsOnRealTime()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in Copies()) {
            string copy = FrontEnd.CopyName(type);
            ScriptUnderTest list = NewList(type);
            float[] normal = SettleTrace(list, 20);
            Time.timeScale = 0f;
            float[] paused = SettleTrace(list, 20);
            Time.timeScale = 1f;
            for (int i = 0; i < normal.Length; ++i)
                Expect.Same(normal[i], paused[i], copy + ": the same pace at time scale 0, frame " + i);

            // Each step is the damping step over the real time since the last.
            PlaceAt(list, 0);
            list.Set("targetIndex", 2);
            float velocity = 0f;
            float expected = Mathf.DampTowards(0f, 2f, ref velocity, 0.3f, 20f, FrontEnd.Step);
            FrontEnd.Frame();
            Expect.Near(expected, list.Get<float>("scrollPosition"), 1e-6f, copy + ": one damping step");
            Expect.Near(velocity, list.Get<float>("velocity"), 1e-5f, copy + ": its velocity");

            // While update is off nothing moves; the first step after uses the
            // whole time since the last update.
            list.Set("updateEnabled", false);
            float frozen = list.Get<float>("scrollPosition");
            float frozenVelocity = list.Get<float>("velocity");
            float before = list.Get<float>("lastRealTime");
            FrontEnd.Frames(4);
            Expect.Same(frozen, list.Get<float>("scrollPosition"), copy + ": frozen while update is off");
            Expect.Same(before, list.Get<float>("lastRealTime"), copy + ": last time not refreshed");
            list.Set("updateEnabled", true);
            FrontEnd.Frame();
            float elapsed = list.Get<float>("lastRealTime") - before;
            Expect.Near(5f * FrontEnd.Step, elapsed, 1e-5f, copy + ": five frames elapsed");
            float whole = Mathf.DampTowards(frozen, 2f, ref frozenVelocity, 0.3f, 20f, elapsed);
            Expect.Near(whole, list.Get<float>("scrollPosition"), 1e-5f, copy + ": one step over the whole time");
        }
    }

    // The owner's GUI matrix maps the pointer: a list in a GUI space scaled by
    // 2 about the screen centre moves one item per 200 screen pixels.
    public static void PointersAreMappedThroughTheGuiMatrix()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in Copies()) {
            string copy = FrontEnd.CopyName(type);
            ScriptUnderTest list = NewList(type);
            Matrix4x4 matrix = Matrix4x4.TRS(new Vector3(240f, 160f, 0f), Quaternion.identity,
                new Vector3(2f, 2f, 1f));
            list.Set("guiMatrix", matrix);
            list.Call("SetTouchRect", new Rect(-100f, -50f, 200f, 100f));
            FrontEnd.Touch(0, 340f, 200f, TouchPhase.Began);
            FrontEnd.Frame();
            Expect.Same(new Vector3(340f, 120f, 0f), list.Get<Vector3>("screenPoint"), copy + ": screen point");
            Expect.Same(new Vector2(50f, -20f), list.Get<Vector2>("guiPoint"), copy + ": GUI point");
            FrontEnd.Touch(0, 140f, 200f, TouchPhase.Moved);
            FrontEnd.Frame();
            Expect.Near(1f, list.Get<float>("scrollPosition"), 1e-5f, copy + ": one item per 200 pixels");
            FrontEnd.Touch(0, 140f, 200f, TouchPhase.Canceled);
            FrontEnd.Frame();
            FrontEnd.NoInput();

            // A touch outside the mapped area is not caught.
            FrontEnd.Touch(0, 20f, 200f, TouchPhase.Began);
            FrontEnd.Frame();
            Expect.Equal(0, list.Get<int[]>("fingerHeld")[0], copy + ": outside the mapped area");
            FrontEnd.NoInput();
        }
    }

    // Finger ids beyond the table of five (and negative ones) are ignored.
    public static void FingerIdsBeyondTheTableAreIgnored()
    {
        FrontEndTestHooks.ClearScene();
        int[] ids = { 4, 5, 19, -1 };
        bool[] followed = { true, false, false, false };
        foreach (Type type in Copies()) {
            ScriptUnderTest list = NewList(type);
            for (int row = 0; row < ids.Length; ++row) {
                string what = list.Copy + ": finger " + ids[row];
                PlaceAt(list, 0);
                FrontEnd.Touch(ids[row], 300f, Y, TouchPhase.Began);
                FrontEnd.Frame();
                FrontEnd.Touch(ids[row], 200f, Y, TouchPhase.Moved);
                FrontEnd.Frame();
                Expect.Equal(followed[row], list.Get<bool>("dragging"), what + ": dragging");
                Expect.Near(followed[row] ? 1f : 0f, list.Get<float>("scrollPosition"), 1e-5f, what + ": position");
                FrontEnd.Touch(ids[row], 200f, Y, TouchPhase.Canceled);
                FrontEnd.Frame();
                FrontEnd.NoInput();
            }
        }
    }

    // Without a positive item width pointers are ignored; the list still
    // settles on its target.
    public static void WithoutAnItemWidthInputIsIgnored()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in Copies()) {
            string copy = FrontEnd.CopyName(type);
            FrontEnd.NoInput();
            ScriptUnderTest list = FrontEnd.Add(type, "List");
            list.Set("manualInitialize", true);
            list.Set("lastIndex", 4);
            list.Call("SetTouchRect", new Rect(0f, 0f, 480f, 320f));
            list.Call("Initialize");
            FrontEnd.Frame();
            FrontEnd.Touch(0, 300f, Y, TouchPhase.Began);
            FrontEnd.SetMouseHeld(300f, Y);
            FrontEnd.Frame();
            FrontEnd.Touch(0, 100f, Y, TouchPhase.Ended);
            FrontEndTestHooks.SetMouse(100f, Y, false);
            FrontEnd.Frame();
            FrontEnd.NoInput();
            Expect.Same(0f, list.Get<float>("scrollPosition"), copy + ": not moved");
            Expect.Equal(0, list.Get<int>("targetIndex"), copy + ": target kept");
            list.Set("targetIndex", 2);
            FrontEnd.Frames(96);
            Expect.Near(2f, list.Get<float>("scrollPosition"), 1e-3f, copy + ": still settles");
        }
    }

    // The debug overlay: the pointer's coordinates beside the first touch,
    // then the touch area under the list's matrix; nothing without debug.
    public static void TheDebugOverlayOutlinesTheTouchArea()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in Copies()) {
            string copy = FrontEnd.CopyName(type);
            ScriptUnderTest list = NewList(type);
            Matrix4x4 matrix = Matrix4x4.TRS(new Vector3(240f, 160f, 0f), Quaternion.identity, Vector3.one);
            list.Set("guiMatrix", matrix);
            list.Call("SetTouchRect", new Rect(-100f, -50f, 200f, 100f));
            FrontEnd.Touch(0, 100f, 200f, TouchPhase.Stationary);
            FrontEnd.Frame();
            FrontEndTestHooks.StartRecording();
            FrontEnd.Repaint(list.behaviour);
            Expect.Equal(0, FrontEnd.TakeDraws().Count, copy + ": nothing without debug");
            list.Set("showDebug", true);
            FrontEnd.Repaint(list.behaviour);
            List<GUIDraw> draws = FrontEnd.TakeDraws();
            Expect.Equal(2, draws.Count, copy + ": a label and a box");
            if (draws.Count == 2) {
                Expect.Same(new Rect(115f, 60f, 200f, 100f), draws[0].position, copy + ": label beside the touch");
                Expect.True(draws[0].text.Contains("(100.0, 120.0, 0.0)"), copy + ": screen point in " + draws[0].text);
                Expect.Same(Matrix4x4.identity, draws[0].matrix, copy + ": label on the screen");
                Expect.Same(new Rect(-100f, -50f, 200f, 100f), draws[1].position, copy + ": box over the touch area");
                Expect.Same(matrix, draws[1].matrix, copy + ": box under the list's matrix");
            }
            list.Set("showDebug", false);
            FrontEnd.NoInput();
        }
    }

    // The touch path writes its lines only with the debug switch on.
    public static void TouchLogLinesNeedTheDebugSwitch()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in Copies()) {
            string copy = FrontEnd.CopyName(type);
            ScriptUnderTest list = NewList(type);
            FrontEnd.CaptureLog();
            FrontEnd.Touch(0, 300f, Y, TouchPhase.Began);
            FrontEnd.Frame();
            FrontEnd.Touch(0, 300f, Y, TouchPhase.Ended);
            FrontEnd.Frame();
            Expect.Equal(0, FrontEnd.TakeLog().Count, copy + ": quiet without debug");
            list.Set("showDebug", true);
            FrontEnd.CaptureLog();
            FrontEnd.Touch(0, 300f, Y, TouchPhase.Began);
            FrontEnd.Frame();
            FrontEnd.Touch(0, 300f, Y, TouchPhase.Ended);
            FrontEnd.Frame();
            List<string> log = FrontEnd.TakeLog();
            Expect.Equal(3, log.Count, copy + ": two lines per touch and one for the catch: " + string.Join("|", log));
            list.Set("showDebug", false);
            FrontEnd.NoInput();
        }
    }
}
