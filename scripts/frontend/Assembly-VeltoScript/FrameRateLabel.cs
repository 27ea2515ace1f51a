using System.Globalization;
using VeltoEngine;

// Frames per second over each interval of real time, drawn as a GUI label at
// a fixed screen position.
public class FrameRateLabel : MonoBehaviour
{
    public float interval = 0.5f;
    public int x = 5;
    public int y = 5;
    public double lastTime;
    public int frames = 0;
    public float fps = 0f;

    void Awake()
    {
        useGUILayout = false;
    }

    void OnGUI()
    {
        GUI.DrawLabel(new Rect(x, y, 100f, 30f), "FPS: " + fps.ToString("F2", CultureInfo.InvariantCulture));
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
