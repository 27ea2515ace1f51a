using VeltoEngine;
#if VELTO_SCRIPT_LANGUAGE
using PageList = ScrollList;
#else
using PageList = ScrollListCSharp;
#endif

// An automatic slideshow: every 2.5 s of real time it moves the scroll
// list's target on by a page (through -1 .. lastIndex + 1 and round again),
// and every GUI pass it draws the target page with its two neighbours,
// shifted vertically and cross-faded by how far the list's position lags.
#if VELTO_SCRIPT_LANGUAGE
public class ScreenFader : MonoBehaviour
#else
public class ScreenFaderCSharp : MonoBehaviour
#endif
{
#if VELTO_SCRIPT_LANGUAGE
    // This copy fades the GUI colour's alpha and keeps its tint.
    const bool KeepTint = true;
#else
    const bool KeepTint = false;
#endif

    public PageList scrollList;
    public Texture2D[] pages = new Texture2D[0];
    public Rect pageRect = new Rect(0f, 0f, 0f, 0f);
    public bool centerOnScreen = true;
    public Vector3 position = new Vector3(0f, 0f, 0f);
    public float angle = 0f;
    public Quaternion rotation = Quaternion.identity;

    void Start()
    {
        if (!scrollList) {
#if VELTO_SCRIPT_LANGUAGE
            scrollList = (PageList)gameObject.GetComponent(FrontEndNames.ScrollList);
#else
            scrollList = gameObject.GetComponent<PageList>();
#endif
        }
        if (centerOnScreen)
            position = PageDrawing.CentredOnScreen(position);
        // The second page gives the size; without one the show has none.
        Texture2D sizePage = pages.Length > 1 ? pages[1] : null;
        if (pageRect == new Rect(0f, 0f, 0f, 0f))
            pageRect = PageDrawing.CentredRect(sizePage);
        scrollList.itemWidth = sizePage != null ? sizePage.width : 0f;
        scrollList.lastIndex = pages.Length - 1;
#if VELTO_SCRIPT_LANGUAGE
        scrollList.SetTouchRect(pageRect);
#else
        scrollList.touchRect = pageRect;
#endif
        scrollList.Initialize();
    }

    // The page the show stands at after that much real time: -1 for the
    // first 1.25 s, then each page for 2.5 s, then lastIndex + 1 for 1.25 s.
    public static int TargetAt(float realTime, int lastIndex)
    {
        return (int)(Mathf.Round(Mathf.Wrap(realTime * 0.4f, lastIndex + 2)) - 1f);
    }

    void OnGUI()
    {
        GUI.SetMatrix(PageDrawing.PlaceMatrix(position, angle, ref rotation));
        scrollList.guiMatrix = GUI.GetMatrix();
        scrollList.targetIndex = TargetAt(Time.realtimeSinceStartup, scrollList.lastIndex);
        int target = scrollList.targetIndex;
        if (target < 0)
            return;
        float s = scrollList.scrollPosition;
        if (s > scrollList.lastIndex + 0.9f)
            return;
        PageDrawing.FadeAround(pages, target, s - target, pageRect, true, KeepTint);
    }
}
