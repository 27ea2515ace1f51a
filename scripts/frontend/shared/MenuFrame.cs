using VeltoEngine;
#if VELTO_SCRIPT_LANGUAGE
using PageList = ScrollList;
#else
using PageList = ScrollListCSharp;
#endif

// Two boxes that cover everything above and below a band around the scroll
// list's origin, in the list's GUI space, so that pages scrolling under the
// list's matrix show only inside the band.
#if VELTO_SCRIPT_LANGUAGE
public class MenuFrame : MonoBehaviour
#else
public class MenuFrameCSharp : MonoBehaviour
#endif
{
    public GUIStyle frameStyle;
    public PageList scrollList;
    public bool showFrame = true;
    public float clearAbove = 100f;
    public float clearBelow = 100f;

    void Start()
    {
        if (!scrollList) {
#if VELTO_SCRIPT_LANGUAGE
            scrollList = (PageList)gameObject.GetComponent(FrontEndNames.ScrollList);
#else
            scrollList = gameObject.GetComponent<PageList>();
#endif
        }
    }

    void OnGUI()
    {
        if (!showFrame)
            return;
        GUI.SetMatrix(scrollList.guiMatrix);
        float width = Screen.width;
        float height = Screen.height;
        GUI.DrawBox(new Rect(-width, -height, 2f * width, height - clearAbove), GUIContent.none, frameStyle);
        GUI.DrawBox(new Rect(-width, clearBelow, 2f * width, height), GUIContent.none, frameStyle);
    }
}
