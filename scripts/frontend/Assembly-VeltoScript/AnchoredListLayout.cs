using System.Collections;
using VeltoEngine;

// Gives each of several scroll lists a band of the screen around the point
// where the main camera shows the list's own object, half-way to the
// neighbouring lists' objects, and turns each list's object about the
// vertical axis by 90 degrees per item of its scroll position.
public class AnchoredListLayout : MonoBehaviour
{
    public ScrollList[] lists;
    public Rect[] listRects;

    IEnumerator Start()
    {
        int n = lists.Length;
        listRects = new Rect[n];
        float width = Screen.width;
        float height = Screen.height;
        Camera camera = Camera.main;
        for (int i = 0; i < n; ++i) {
            Vector3 p = camera.WorldToScreenPoint(lists[i].transform.position);
            listRects[i] = new Rect(p.x, height - p.y, 0f, 0f);
        }
        for (int i = 0; i < n; ++i) {
            float band;
            if (i + 1 < n)
                band = listRects[i + 1].y - listRects[i].y;
            else if (i >= 1)
                band = listRects[i - 1].height;
            else
                band = height;
            listRects[i].height = band;
            listRects[i].width = width;
        }
        yield return new WaitForSeconds(0.5f);
        for (int i = 0; i < n; ++i) {
            Rect r = listRects[i];
            r.x = r.x - r.width * 0.5f;
            if (r.x < 0f)
                r.x = 1f;
            if (width < r.width)
                r.width = width - 2f;
            r.y = r.y - r.height * 0.5f;
            listRects[i] = r;
            ScrollList list = lists[i];
            list.itemWidth = width * 0.3f;
            list.lastIndex = 10;
            list.SetTouchRect(r);
            list.TapAreasFromTouchRect();
            list.Initialize();
        }
    }

    void Update()
    {
        for (int i = 0; i < lists.Length; ++i) {
            Transform turned = lists[i].transform;
            Vector3 e = turned.eulerAngles;
            e.y = lists[i].scrollPosition * 90f;
            turned.eulerAngles = e;
        }
    }
}
