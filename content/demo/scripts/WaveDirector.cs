using System.Collections.Generic;
using System.Text;
using VeltoEngine;

// Paces the demo's enemy waves. For now it reports the configuration its scene
// gave it when the level starts.
public class WaveDirector : MonoBehaviour
{
    public string label = "Waves";
    public float interval = 1.0f;
    public List<int> waveSizes;
    public GameObject spawner;
    public Vector3 offset;
    public bool loop;

    void Start()
    {
        StringBuilder text = new StringBuilder();
        text.Append(label).Append(": waves of");
        foreach (int size in waveSizes)
            text.Append(' ').Append(size);
        text.Append(" every ").Append(interval).Append(" s from ");
        text.Append(spawner != null ? spawner.name : "nowhere");
        text.Append(" offset (").Append(offset.x).Append(", ").Append(offset.y).Append(", ").Append(offset.z).Append(')');
        text.Append(loop ? ", looping" : "");
        // A plain console line: the engine console takes the scripts' console over.
        System.Console.WriteLine(text.ToString());
        // By class name: the bundle's script set holds the announcer.
        gameObject.AddComponent("WaveAnnouncer");
    }
}
