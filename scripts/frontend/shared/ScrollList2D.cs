using System.Collections;
using VeltoEngine;

// The swipe list on both axes of the owner's GUI space at once: a drag moves
// a fractional position over a grid of items, x to the right and y downwards,
// each axis with its own settings, flick decision and settling. Owners that
// scroll along one axis read that component only. Taps step along x.
// The script-language copy has the overscroll as a setting and follows five
// fingers; the C# copy has the fixed overscroll and follows twenty.
#if VELTO_SCRIPT_LANGUAGE
public class ScrollList2D : MonoBehaviour, IScrollSteps
#else
public class ScrollList2DCSharp : MonoBehaviour, IScrollSteps
#endif
{
#if VELTO_SCRIPT_LANGUAGE
    const int FingerCount = 5;
#else
    const int FingerCount = 20;
    const float overscroll = ScrollAxisSteps.Overscroll;
#endif

    // ---- Settings ----
    public bool updateEnabled = true;
    public bool manualInitialize = false;
    public bool inputEnabled = true;
    public bool tapStepping = true;
    public Vector2 itemSize = new Vector2(200f, 50f);
    public Vector2 itemScale = new Vector2(1f, 1f);
    public Vector2 startIndex = new Vector2(0f, 0f);
    public Vector2 targetIndex = new Vector2(0f, 0f);
    public Vector2 lastIndex = new Vector2(10f, 10f);
    public Rect touchRect = new Rect(0f, 0f, 0f, 0f);
    public Rect prevTapRect = new Rect(0f, 0f, 0f, 0f);
    public Rect nextTapRect = new Rect(0f, 0f, 0f, 0f);
    public Matrix4x4 guiMatrix = Matrix4x4.identity;
    public Vector2 flickThreshold = new Vector2(0.2f, 0.2f);
    public Vector2 maxSpeed = new Vector2(20f, 20f);
#if VELTO_SCRIPT_LANGUAGE
    public float overscroll = ScrollAxisSteps.Overscroll;
#endif
    public bool showDebug = false;

    // ---- Working state ----
    public int[] fingerHeld = new int[FingerCount];
    public float[] positionHistoryX = new float[5];
    public float[] positionHistoryY = new float[5];
    public bool dragging;
    public int mouseHeld;
    public Vector2 scrollPosition = new Vector2(0f, 0f);
    public Vector2 dragAnchor = new Vector2(0f, 0f);
    public float lastRealTime;
    public Vector2 velocity = new Vector2(0f, 0f);
    public Vector2 pressPoint;
    public Vector3 screenPoint;
    public Vector2 guiPoint;

    IEnumerator Start()
    {
        if (tapStepping && !inputEnabled)
            Debug.LogWarning("ScrollList2D: tap stepping needs input enabled", this);
        if (itemSize.x == 0f && itemSize.y == 0f)
            Debug.LogWarning("ScrollList2D: the item size is not set", this);
        yield return new WaitForSeconds(0.2f);
        if (!manualInitialize)
            Initialize();
    }

    // Starts at the whole item nearest to the old target and glides to the
    // start item.
    public void Initialize()
    {
        itemScale = new Vector2(1f / itemSize.x, 1f / itemSize.y);
        scrollPosition = new Vector2(Mathf.Round(targetIndex.x), Mathf.Round(targetIndex.y));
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
        // Without a positive item size a drag has no position.
        if (inputEnabled && itemSize.x > 0f && itemSize.y > 0f)
            dragging = ScrollPointerPaths.Pointers(this, ref mouseHeld, ref pressPoint, fingerHeld, showDebug);
        float now = Time.realtimeSinceStartup;
        if (!dragging) {
            float deltaTime = now - lastRealTime;
            float speedX = velocity.x;
            float speedY = velocity.y;
            float x = Mathf.DampTowards(scrollPosition.x, targetIndex.x, ref speedX, 0.3f, maxSpeed.x, deltaTime);
            float y = Mathf.DampTowards(scrollPosition.y, targetIndex.y, ref speedY, 0.3f, maxSpeed.y, deltaTime);
            scrollPosition = new Vector2(x, y);
            velocity = new Vector2(speedX, speedY);
        }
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
        MonoBehaviour.Log(caught ? "ScrollList2D: touch caught" : guiPoint + " in touch area " + touchRect + "?");
    }

    void IScrollSteps.PressStep()
    {
        dragAnchor = new Vector2(ScrollAxisSteps.Anchor(scrollPosition.x, guiPoint.x, itemScale.x),
            ScrollAxisSteps.Anchor(scrollPosition.y, guiPoint.y, itemScale.y));
        ScrollAxisSteps.Fill(positionHistoryX, scrollPosition.x);
        ScrollAxisSteps.Fill(positionHistoryY, scrollPosition.y);
    }

    void IScrollSteps.MoveStep()
    {
        scrollPosition = new Vector2(
            ScrollAxisSteps.Drag(dragAnchor.x, guiPoint.x, itemScale.x, lastIndex.x, overscroll),
            ScrollAxisSteps.Drag(dragAnchor.y, guiPoint.y, itemScale.y, lastIndex.y, overscroll));
    }

    void IScrollSteps.ReleaseStep()
    {
        float targetX = targetIndex.x;
        float speedX = velocity.x;
        ReleaseAxis(scrollPosition.x, positionHistoryX, flickThreshold.x, lastIndex.x, ref targetX, ref speedX);
        float targetY = targetIndex.y;
        float speedY = velocity.y;
        ReleaseAxis(scrollPosition.y, positionHistoryY, flickThreshold.y, lastIndex.y, ref targetY, ref speedY);
        targetIndex = new Vector2(targetX, targetY);
        velocity = new Vector2(speedX, speedY);
    }

    static void ReleaseAxis(float position, float[] history, float threshold, float last, ref float target,
        ref float speed)
    {
        float nearest;
        float releaseSpeed;
        if (!ScrollAxisSteps.Flick(position, history, target, threshold, out nearest, out releaseSpeed))
            return;
        target = nearest;
        speed = releaseSpeed;
        if (target > last)
            target = last;
        else if (target < 0f)
            target = 0f;
    }

    // Taps step along x only.
    void IScrollSteps.TapStep()
    {
        if (!tapStepping)
            return;
        if (prevTapRect.Contains(guiPoint)) {
            float x = targetIndex.x - 1f;
            targetIndex = new Vector2(x < 0f ? 0f : x, targetIndex.y);
        } else if (nextTapRect.Contains(guiPoint)) {
            float x = targetIndex.x + 1f;
            targetIndex = new Vector2(x > lastIndex.x ? lastIndex.x : x, targetIndex.y);
        }
    }

    void IScrollSteps.HistoryStep()
    {
        ScrollAxisSteps.Push(positionHistoryX, scrollPosition.x);
        ScrollAxisSteps.Push(positionHistoryY, scrollPosition.y);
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
