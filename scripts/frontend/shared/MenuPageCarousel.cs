using VeltoEngine;
#if VELTO_SCRIPT_LANGUAGE
using PageList = ScrollList;
#else
using PageList = ScrollListCSharp;
#endif

// A row of opaque pages swiped sideways, with a gap between neighbours: the
// pages before and after the one at the scroll list's position, then a row
// of dots, under the translate-rotate GUI matrix of the page viewers.
#if VELTO_SCRIPT_LANGUAGE
public class MenuPageCarousel : MonoBehaviour
#else
public class MenuPageCarouselCSharp : MonoBehaviour
#endif
{
    public PageList scrollList;
    public Texture2D[] pages = new Texture2D[0];
    public Texture2D[] indicators = new Texture2D[2];
    public GUIStyle debugStyle;
    public Rect pageRect = new Rect(0f, 0f, 0f, 0f);
    public int pagesBefore = 1;
    public int pagesAfter = 3;
    public int pageSpacing = 0;
    public bool centerOnScreen = true;
    public Vector3 position = new Vector3(0f, 0f, 0f);
    public Vector3 lastPosition = new Vector3(0f, 0f, 0f);
    public float angle = 0f;
    public float lastAngle = 0f;
    public Quaternion rotation = Quaternion.identity;
    public Matrix4x4 guiMatrix = Matrix4x4.identity;
    public bool fullScreenTouch = false;
    public Vector2 indicatorPosition = new Vector2(0f, 0f);
    public bool showDebug = false;

    void Start()
    {
        if (!scrollList) {
#if VELTO_SCRIPT_LANGUAGE
            scrollList = (PageList)gameObject.GetComponent(FrontEndNames.ScrollList);
#else
            scrollList = gameObject.GetComponent<PageList>();
#endif
        }
        Texture2D first = pages.Length > 0 ? pages[0] : null;
        if (pageRect == new Rect(0f, 0f, 0f, 0f))
            pageRect = PageDrawing.CentredRect(first);
        float w = pageRect.width;
        float h = pageRect.height;
        // An item of the list is a page as drawn and its gap, so that a drag
        // moves the row with the finger whatever size the pictures have.
        scrollList.itemWidth = w + pageSpacing;
        scrollList.lastIndex = pages.Length - 1;
        Rect touch = pageRect;
        if (fullScreenTouch)
            touch = new Rect(-Screen.width, pageRect.y, 2f * Screen.width, h);
#if VELTO_SCRIPT_LANGUAGE
        scrollList.SetTouchRect(touch);
#else
        scrollList.touchRect = touch;
#endif
        scrollList.SplitTapAreas(pageRect);
        scrollList.Initialize();
        indicatorPosition = PageDrawing.IndicatorCentre(pageRect, indicatorPosition, new Vector2(0f, h * 0.5f + 14f));
        if (centerOnScreen)
            position = PageDrawing.CentredOnScreen(position);
    }

    // The opaque pages from pagesBefore before the one at Round(s) to
    // pagesAfter after it, a page width and the gap apart.
    void DrawRow(float s)
    {
        float r = Mathf.Round(s);
        float f = s - r;
        float step = pageRect.width + pageSpacing;
        float x0 = pageRect.x - f * step;
        int current = (int)r;
        for (int i = -pagesBefore; i <= pagesAfter; ++i) {
            int page = current + i;
            if (page >= 0 && page < pages.Length)
                PageDrawing.Draw(new Rect(x0 + i * step, pageRect.y, pageRect.width, pageRect.height), pages[page]);
        }
    }

    void OnGUI()
    {
        if (PageDrawing.RefreshMatrix(angle, position, ref lastAngle, ref lastPosition, ref rotation, ref guiMatrix))
            scrollList.guiMatrix = guiMatrix;
        GUI.SetMatrix(guiMatrix);
        float s = scrollList.scrollPosition;
        DrawRow(s);
        PageDrawing.Indicators(indicators, pages.Length, s, indicatorPosition, false);
        if (showDebug)
            PageDrawing.DebugOverlay(debugStyle, pageRect, scrollList.prevTapRect, scrollList.nextTapRect, true,
                scrollList.touchRect, "touch", scrollList.guiMatrix);
    }
}
