using System.Globalization;
using VeltoEngine;

// Milliseconds per frame and frames per second over each interval of real
// time, written into a GUI text the display makes itself.
public class FrameRateText : MonoBehaviour
{
    public const string TextObjectName = "Frame rate";

    public GUIText label;
    public float interval = 1.0f;
    public double lastTime;
    public int frames = 0;

    void Start()
    {
        lastTime = Time.realtimeSinceStartup;
        frames = 0;
    }

    void OnDisable()
    {
        if (label)
            DestroyImmediate(label.gameObject);
    }

    void Update()
    {
        ++frames;
        double now = Time.realtimeSinceStartup;
        if (!(now > lastTime + interval))
            return;
        float fps = (float)(frames / (now - lastTime));
        if (!label) {
            GameObject holder = new GameObject(TextObjectName, typeof(GUIText));
            holder.hideFlags = (HideFlags)13;
            holder.transform.position = new Vector3(0f, 0f, 0f);
            label = holder.guiText;
            label.pixelOffset = new Vector2(5f, 55f);
        }
        float ms = 1000f / Mathf.Max(fps, 0.00001f);
        label.text = ms.ToString("F1", CultureInfo.InvariantCulture) + " ms (" +
            fps.ToString("F1", CultureInfo.InvariantCulture) + " fps)";
        frames = 0;
        lastTime = now;
    }
}
