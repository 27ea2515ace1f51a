using VeltoEngine;
#if VELTO_SCRIPT_LANGUAGE
using PageList = ScrollList2D;
#else
using PageList = ScrollList2DCSharp;
#endif

// Full-screen pages swiped up and down along the y axis of a two-axis scroll
// list: cross-faded on white, or all pages as one opaque strip in strip
// mode; then a column of dots beside them.
#if VELTO_SCRIPT_LANGUAGE
public class MenuPageVertical : MonoBehaviour
#else
public class MenuPageVerticalCSharp : MonoBehaviour
#endif
{
    // Both copies fade on white.
    const bool KeepTint = false;
#if VELTO_SCRIPT_LANGUAGE
    const bool TapAreaOutlines = true;
#else
    const bool TapAreaOutlines = false;
#endif

    public PageList scrollList;
#if VELTO_SCRIPT_LANGUAGE
    public Texture2D[] pages = new Texture2D[0];
#else
    public Texture2D[] pages = new Texture2D[5];
#endif
    public Texture2D[] indicators = new Texture2D[2];
    public GUIStyle debugStyle;
    public Rect pageRect = new Rect(0f, 0f, 0f, 0f);
    public bool centerOnScreen = true;
    public Vector3 position = new Vector3(0f, 0f, 0f);
    public Vector3 lastPosition = new Vector3(0f, 0f, 0f);
    public float angle = 0f;
    public float lastAngle = 0f;
    public Quaternion rotation = Quaternion.identity;
    public Matrix4x4 guiMatrix = Matrix4x4.identity;
    public bool fullScreenTouch = false;
    public bool stripMode = false;
    public Vector2 indicatorPosition = new Vector2(0f, 0f);
    public bool showDebug = false;

    void Start()
    {
        if (!scrollList) {
#if VELTO_SCRIPT_LANGUAGE
            scrollList = (PageList)gameObject.GetComponent(FrontEndNames.ScrollList2D);
#else
            scrollList = gameObject.GetComponent<PageList>();
#endif
        }
#if VELTO_SCRIPT_LANGUAGE
        if (indicators.Length < 2 || indicators[0] == null || indicators[1] == null)
            Debug.LogWarning(PageDrawing.MissingIndicatorWarning);
#endif
        Texture2D first = pages.Length > 0 ? pages[0] : null;
        if (pageRect == new Rect(0f, 0f, 0f, 0f))
            pageRect = PageDrawing.CentredRect(first);
        float w = pageRect.width;
        float h = pageRect.height;
        // An item of the list is a page as drawn, so that a drag moves the page
        // with the finger whatever size its picture has.
        scrollList.itemSize.y = h;
        scrollList.lastIndex.y = pages.Length - 1;
        Rect touch = pageRect;
        if (fullScreenTouch)
            touch = new Rect(pageRect.x, -Screen.height * 0.5f, w, Screen.height);
#if VELTO_SCRIPT_LANGUAGE
        scrollList.SetTouchRect(touch);
#else
        scrollList.touchRect = touch;
#endif
        scrollList.SplitTapAreas(pageRect);
        scrollList.Initialize();
        indicatorPosition = PageDrawing.IndicatorCentre(pageRect, indicatorPosition, new Vector2(w * 0.5f + 14f, 0f));
        if (centerOnScreen)
            position = PageDrawing.CentredOnScreen(position);
    }

    void OnGUI()
    {
        if (PageDrawing.RefreshMatrix(angle, position, ref lastAngle, ref lastPosition, ref rotation, ref guiMatrix))
            scrollList.guiMatrix = guiMatrix;
        GUI.SetMatrix(guiMatrix);
        float s = scrollList.scrollPosition.y;
        if (stripMode)
            PageDrawing.Strip(pages, s, pageRect, true);
        else
            PageDrawing.Fade(pages, s, pageRect, true, KeepTint);
        PageDrawing.Indicators(indicators, pages.Length, s, indicatorPosition, true);
        if (showDebug)
            PageDrawing.DebugOverlay(debugStyle, pageRect, scrollList.prevTapRect, scrollList.nextTapRect, TapAreaOutlines,
                scrollList.touchRect, "touch 2D", scrollList.guiMatrix);
    }
}
