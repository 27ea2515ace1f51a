using VeltoEngine;

// The steps of a swipe list that its pointer paths drive: mapping a pointer,
// whether a press or a touch begins in the list's area, and the press, move,
// release, tap and history steps on the list's own state.
public interface IScrollSteps
{
    Vector2 MapPointer(Vector2 pointer);
    bool Catches(Vector2 pointer);
    void PressStep();
    void MoveStep();
    void ReleaseStep();
    void TapStep();
    void HistoryStep();
    // The debug lines of a touch: where it lies, and that it was caught.
    void LogTouch(bool caught);
}

// The mouse path and the touch path every swipe list runs in its update:
// each keeps its own held state and returns whether a held pointer moved
// the list in this update.
public static class ScrollPointerPaths
{
    // Both paths, the mouse's first; whether a held pointer moved the list.
    // While the pause window is open the list takes no pointer and lets go
    // of those it held, so that no drag outlives a pause.
    public static bool Pointers(IScrollSteps list, ref int mouseHeld, ref Vector2 pressPoint, int[] fingerHeld,
        bool logLines)
    {
        if (GamePause.IsOpen()) {
            mouseHeld = 0;
            System.Array.Clear(fingerHeld, 0, fingerHeld.Length);
            return false;
        }
        bool moved = Mouse(list, ref mouseHeld, ref pressPoint);
        if (Touches(list, fingerHeld, logLines))
            moved = true;
        return moved;
    }

    // Only while button 0 is held or was released this frame. A release that
    // moved under 5 GUI units from the press is a tap, a longer one a release.
    public static bool Mouse(IScrollSteps list, ref int mouseHeld, ref Vector2 pressPoint)
    {
        bool released = Input.GetMouseButtonUp(0);
        if (!Input.GetMouseButton(0) && !released)
            return false;
        Vector3 mouse = Input.mousePosition;
        Vector2 pointer = new Vector2(mouse.x, mouse.y);
        Vector2 guiPoint = list.MapPointer(pointer);
        bool pressed = Input.GetMouseButtonDown(0);
        if (pressed && list.Catches(pointer))
            mouseHeld = 1;
        if (mouseHeld != 1)
            return false;
        if (pressed) {
            pressPoint = guiPoint;
            list.PressStep();
        }
        list.MoveStep();
        if (released) {
            if ((guiPoint - pressPoint).sqrMagnitude < 25f)
                list.TapStep();
            else
                list.ReleaseStep();
            mouseHeld = 0;
        }
        list.HistoryStep();
        return true;
    }

    // Each touch of this frame in order; a touch whose finger id lies beyond
    // the table of held fingers is ignored. Touches have no tap step, and a
    // cancelled one never releases.
    public static bool Touches(IScrollSteps list, int[] fingerHeld, bool logLines)
    {
        bool moved = false;
        Touch[] touches = Input.touches;
        for (int i = 0; i < touches.Length; ++i) {
            Touch touch = touches[i];
            list.MapPointer(touch.position);
            if (logLines)
                list.LogTouch(false);
            int finger = touch.fingerId;
            if (finger < 0 || finger >= fingerHeld.Length)
                continue;
            TouchPhase phase = touch.phase;
            if (phase == TouchPhase.Began && list.Catches(touch.position)) {
                fingerHeld[finger] = 1;
                if (logLines)
                    list.LogTouch(true);
            }
            if (fingerHeld[finger] == 1) {
                moved = true;
                if (phase == TouchPhase.Began)
                    list.PressStep();
                list.MoveStep();
                if (phase == TouchPhase.Ended)
                    list.ReleaseStep();
                list.HistoryStep();
            }
            if (phase == TouchPhase.Ended || phase == TouchPhase.Canceled)
                fingerHeld[finger] = 0;
        }
        return moved;
    }

    // The debug label beside the first touch: its screen and GUI points.
    public static void DebugLabel(Vector3 screenPoint, Vector2 guiPoint)
    {
        if (Input.touchCount == 0)
            return;
        Vector2 touch = Input.GetTouch(0).position;
        GUI.DrawLabel(new Rect(touch.x + 15f, Screen.height - touch.y - 60f, 200f, 100f),
            "screen " + screenPoint + "\ngui " + guiPoint);
    }
}
