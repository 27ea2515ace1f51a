using System.Collections;
using VeltoEngine;

// The swipe list whose drag begins on a 3D object: a press or a touch starts
// a drag only when the ray from the main camera through the pointer hits
// target within 200 units. With its defaults it starts at item 5000 of
// 0 .. 10000, practically endless both ways; its owner turns an object by
// scrollPosition. There are no tap areas.
public class ObjectScrollList : MonoBehaviour, IScrollSteps
{
    // ---- Settings ----
    public bool updateEnabled = true;
    public bool manualInitialize = false;
    public bool inputEnabled = true;
    public float itemWidth = 150f;
    public float itemScale = 1f;
    public int startIndex = 5000;
    public int targetIndex = 5000;
    public int lastIndex = 10000;
    public Matrix4x4 guiMatrix = Matrix4x4.identity;
    public float flickThreshold = 0.2f;
    public float maxSpeed = 20f;
    public bool showDebug = false;
    public Transform target;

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
        yield return new WaitForSeconds(0.2f);
        if (!manualInitialize)
            Initialize();
    }

    public void Initialize()
    {
        itemScale = 1f / itemWidth;
        scrollPosition = targetIndex;
        targetIndex = startIndex;
        if (guiMatrix == Matrix4x4.zero)
            guiMatrix = Matrix4x4.identity;
    }

    public static float Mean(float[] values)
    {
        return ScrollAxisSteps.Mean(values);
    }

    public static void Fill(float[] values, float value)
    {
        ScrollAxisSteps.Fill(values, value);
    }

    // Whether the ray from the main camera through the screen point (pixels
    // from the bottom-left) hits target first, within 200 units. Without a
    // main camera nothing can be hit.
    public bool HitsTarget(Vector2 pointer)
    {
        Camera camera = Camera.main;
        if (camera == null)
            return false;
        Ray ray = camera.ScreenPointToRay(new Vector3(pointer.x, pointer.y, 0f));
        RaycastHit hit;
        if (!Physics.Raycast(ray, out hit, 200f))
            return false;
        return hit.transform == target;
    }

    void Update()
    {
        if (!updateEnabled)
            return;
        dragging = false;
        // Without a positive item width a drag has no position.
        if (inputEnabled && itemWidth > 0f)
            dragging = ScrollPointerPaths.Pointers(this, ref mouseHeld, ref pressPoint, fingerHeld, false);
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
        return HitsTarget(pointer);
    }

    // A click on the target does nothing more; the touch path writes no lines.
    void IScrollSteps.TapStep()
    {
    }

    void IScrollSteps.LogTouch(bool caught)
    {
    }

    void IScrollSteps.HistoryStep()
    {
        ScrollAxisSteps.Push(positionHistory, scrollPosition);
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

    void OnGUI()
    {
        if (showDebug)
            ScrollPointerPaths.DebugLabel(screenPoint, guiPoint);
    }
}
