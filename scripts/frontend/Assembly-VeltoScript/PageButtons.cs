using VeltoEngine;

// A back and a next button below the scroll list's origin, in its GUI space,
// that step its target page; each is disabled at its end of the pages, and
// both while the pause window is open.
public class PageButtons : MonoBehaviour
{
    public ScrollList scrollList;

    void Start()
    {
        if (!scrollList)
            scrollList = (ScrollList)gameObject.GetComponent(FrontEndNames.ScrollList);
    }

    void OnGUI()
    {
        GUI.SetMatrix(scrollList.guiMatrix);
        bool paused = GamePause.IsOpen();
        if (paused || scrollList.targetIndex == 0)
            GUI.SetEnabled(false);
        if (GUI.DrawButton(new Rect(-150f, 95f, 80f, 30f), FrontEndNames.PreviousCaption))
            scrollList.targetIndex = scrollList.targetIndex - 1;
        GUI.SetEnabled(true);
        if (paused || scrollList.targetIndex == scrollList.lastIndex)
            GUI.SetEnabled(false);
        if (GUI.DrawButton(new Rect(70f, 95f, 80f, 30f), FrontEndNames.NextCaption))
            scrollList.targetIndex = scrollList.targetIndex + 1;
        GUI.SetEnabled(true);
    }
}
