using System.Collections;
using VeltoEngine;

// Turns a horizontal drag of the mouse or of a finger into a fractional
// position along a row of equally wide items. While held the position follows
// the pointer; a release either flicks on to another item or falls back to
// the target; then the list settles on a whole item in real time, so that it
// also settles while the time scale is 0. A short click in a tap area steps
// one item. Its owner sets it up and reads scrollPosition in its GUI passes;
// pointers are mapped into the owner's GUI space through guiMatrix.
#if VELTO_SCRIPT_LANGUAGE
public class ScrollList : MonoBehaviour, IScrollSteps
#else
public class ScrollListCSharp : MonoBehaviour, IScrollSteps
#endif
{
    // ---- Settings ----
    public bool updateEnabled = true;
    public bool manualInitialize = false;
    public bool inputEnabled = true;
    public bool tapStepping = true;
    public float itemWidth = 0f;
    public float itemScale = 1f;
    public int startIndex = 0;
    public int targetIndex = 0;
    public int lastIndex = 0;
    public Rect touchRect = new Rect(0f, 0f, 0f, 0f);
    public Rect prevTapRect = new Rect(0f, 0f, 0f, 0f);
    public Rect nextTapRect = new Rect(0f, 0f, 0f, 0f);
    public Matrix4x4 guiMatrix = Matrix4x4.identity;
    public float flickThreshold = 0.2f;
    public float maxSpeed = 20f;
    public bool showDebug = false;

    // ---- Working state ----
    public int[] fingerHeld = new int[5];
    public float[] positionHistory = new float[5];
    public bool dragging;
    public int mouseHeld;
    public float scrollPosition;
    public float dragAnchor;
    public float lastRealTime;
    public float velocity;
    public Vector2 pressPoint;
    public Vector3 screenPoint;
    public Vector2 guiPoint;

    IEnumerator Start()
    {
        if (tapStepping && !inputEnabled)
            Debug.LogWarning("ScrollList: tap stepping needs input enabled", this);
        yield return new WaitForSeconds(0.2f);
        if (!manualInitialize)
            Initialize();
    }

    // Starts at the old target and glides to the start item.
    public void Initialize()
    {
        itemScale = 1f / itemWidth;
        scrollPosition = targetIndex;
        targetIndex = startIndex;
        if (prevTapRect.x == 0f && prevTapRect.y == 0f && prevTapRect.width == 0f && prevTapRect.height == 0f)
            TapAreasFromTouchRect();
        if (guiMatrix == Matrix4x4.zero)
            guiMatrix = Matrix4x4.identity;
    }

    public void SetTouchRect(Rect r)
    {
        touchRect = r;
    }

    public void TapAreasFromTouchRect()
    {
        SplitTapAreas(touchRect);
    }

    // The left half steps back, the right half forward.
    public void SplitTapAreas(Rect r)
    {
        prevTapRect = new Rect(r.x, r.y, r.width * 0.5f, r.height);
        nextTapRect = new Rect(r.x + r.width * 0.5f, r.y, r.width * 0.5f, r.height);
    }

    public void SetTapAreas(Rect prev, Rect next)
    {
        prevTapRect = prev;
        nextTapRect = next;
    }

    public static float Mean(float[] values)
    {
        return ScrollAxisSteps.Mean(values);
    }

    public static void Fill(float[] values, float value)
    {
        ScrollAxisSteps.Fill(values, value);
    }

    void Update()
    {
        if (!updateEnabled)
            return;
        dragging = false;
        // Without a positive item width a drag has no position.
        if (inputEnabled && itemWidth > 0f)
            dragging = ScrollPointerPaths.Pointers(this, ref mouseHeld, ref pressPoint, fingerHeld, showDebug);
        float now = Time.realtimeSinceStartup;
        if (!dragging)
            scrollPosition = Mathf.DampTowards(scrollPosition, targetIndex, ref velocity, 0.3f, maxSpeed,
                now - lastRealTime);
        lastRealTime = now;
    }

    Vector2 IScrollSteps.MapPointer(Vector2 pointer)
    {
        screenPoint = ScrollAxisSteps.ScreenPoint(pointer);
        guiPoint = ScrollAxisSteps.GuiPoint(guiMatrix, screenPoint);
        return guiPoint;
    }

    bool IScrollSteps.Catches(Vector2 pointer)
    {
        return touchRect.Contains(guiPoint);
    }

    void IScrollSteps.LogTouch(bool caught)
    {
        MonoBehaviour.Log(caught ? "ScrollList: touch caught" : guiPoint + " in touch area " + touchRect + "?");
    }

    void IScrollSteps.PressStep()
    {
        dragAnchor = ScrollAxisSteps.Anchor(scrollPosition, guiPoint.x, itemScale);
        ScrollAxisSteps.Fill(positionHistory, scrollPosition);
    }

    void IScrollSteps.MoveStep()
    {
        scrollPosition = ScrollAxisSteps.Drag(dragAnchor, guiPoint.x, itemScale, lastIndex, ScrollAxisSteps.Overscroll);
    }

    void IScrollSteps.ReleaseStep()
    {
        float nearest;
        float speed;
        if (!ScrollAxisSteps.Flick(scrollPosition, positionHistory, targetIndex, flickThreshold, out nearest, out speed))
            return;
        targetIndex = (int)nearest;
        velocity = speed;
        if (targetIndex > lastIndex)
            targetIndex = lastIndex;
        else if (targetIndex < 0)
            targetIndex = 0;
    }

    void IScrollSteps.TapStep()
    {
        if (!tapStepping)
            return;
        if (prevTapRect.Contains(guiPoint)) {
            targetIndex -= 1;
            if (targetIndex < 0)
                targetIndex = 0;
        } else if (nextTapRect.Contains(guiPoint)) {
            targetIndex += 1;
            if (targetIndex > lastIndex)
                targetIndex = lastIndex;
        }
    }

    void IScrollSteps.HistoryStep()
    {
        ScrollAxisSteps.Push(positionHistory, scrollPosition);
    }

    void OnGUI()
    {
        if (!showDebug)
            return;
        ScrollPointerPaths.DebugLabel(screenPoint, guiPoint);
        GUI.SetMatrix(guiMatrix);
        GUI.DrawBox(touchRect, GUIContent.none);
    }
}
