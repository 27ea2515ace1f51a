using System.Globalization;
using VeltoEngine;

// Frames per second over each interval of real time, drawn as a GUI label at
// a fixed place on the screen: x and y pixels from the anchor, a point given
// as fractions of the screen's width and height ((0, 0) the top-left corner,
// (0, 1) the bottom-left), so that the label keeps its corner on any screen.
public class FrameRateLabel : MonoBehaviour
{
    public float interval = 0.5f;
    public int x = 5;
    public int y = 5;
    public Vector2 anchor = new Vector2(0f, 0f);
    public double lastTime;
    public int frames = 0;
    public float fps = 0f;

    void Awake()
    {
        useGUILayout = false;
    }

    void OnGUI()
    {
        float left = Mathf.Round(anchor.x * Screen.width) + x;
        float top = Mathf.Round(anchor.y * Screen.height) + y;
        GUI.DrawLabel(new Rect(left, top, 100f, 30f), "FPS: " + fps.ToString("F1", CultureInfo.InvariantCulture));
    }

    void Start()
    {
        lastTime = Time.realtimeSinceStartup;
        frames = 0;
    }

    void Update()
    {
        ++frames;
        double now = Time.realtimeSinceStartup;
        if (!(now > lastTime + interval))
            return;
        fps = (float)(frames / (now - lastTime));
        frames = 0;
        lastTime = now;
    }
}
