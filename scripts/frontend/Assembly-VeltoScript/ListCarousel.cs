using VeltoEngine;

// A row of 3D items laid out along x by a whole-screen scroll list's
// position, the item nearest to the position raised by up to one unit. The
// row starts at the last item and glides to the middle one.
public class ListCarousel : MonoBehaviour
{
    public ScrollList scrollList;
    public Transform[] items = new Transform[0];
    public float startX = 0f;
    public float endX = 115f;
    public float span = 0f;
    public float step = 1f;

    void Start()
    {
        span = endX - startX;
        if (!scrollList)
            scrollList = (ScrollList)gameObject.AddComponent(typeof(ScrollList));
        scrollList.manualInitialize = true;
        scrollList.tapStepping = false;
        scrollList.SetTouchRect(new Rect(0f, 0f, Screen.width, Screen.height));
        int last = items.Length - 1;
        scrollList.lastIndex = last;
        scrollList.targetIndex = last;
        scrollList.startIndex = Mathf.RoundToInt(last * 0.5f);
        scrollList.itemWidth = Screen.width / last;
        scrollList.Initialize();
        step = 1f / last;
    }

    void Update()
    {
        float s = scrollList.scrollPosition;
        for (int i = 0; i < items.Length; ++i) {
            Transform item = items[i];
            Vector3 p = item.position;
            p.x = startX + i * span * step - s * step * span;
            item.position = p;
            p = item.position;
            p.y = 1f - Mathf.Clamp(Mathf.Abs(i - s), 0f, 1f);
            item.position = p;
        }
    }
}
