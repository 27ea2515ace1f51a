using VeltoEngine;

// Logs, every frame of the buttons level, the touches the frame holds and
// what the buttons show:
//   "frame N touches [phase x y]... edge IMAGE fire IMAGE firing BOOL
//    weapon INDEX first IMAGE second IMAGE skinned BOOL mesh BOOL toggle IMAGE"
// and quits after `frames` frames.
public class ButtonProbe : MonoBehaviour
{
    public GUITexture edge;
    public GUITexture fire;
    public GUITexture first;
    public GUITexture second;
    public GUITexture toggle;
    public Renderer skinned;
    public Renderer mesh;
    public int frames = 200;

    private int m_Frame = 0;

    public void LateUpdate()
    {
        ++m_Frame;
        string line = "frame " + Time.frameCount + " touches";
        Touch[] touches = Input.touches;
        for (int i = 0; i < touches.Length; i++)
            line += " " + touches[i].phase + " " + TouchLog.Number(touches[i].position.x) + " " +
                TouchLog.Number(touches[i].position.y);
        line += " edge " + TouchLog.Image(edge) + " fire " + TouchLog.Image(fire) + " firing " + GameState.firing +
            " weapon " + GameState.weaponIndex + " first " + TouchLog.Image(first) + " second " +
            TouchLog.Image(second) + " skinned " + skinned.enabled + " mesh " + mesh.enabled + " toggle " +
            TouchLog.Image(toggle);
        TouchLog.Line(line);
        if (m_Frame == 1)
        {
            Rect rect = edge.GetScreenRect();
            TouchLog.Line("edge rect " + TouchLog.Number(rect.x) + " " + TouchLog.Number(rect.y) + " " +
                TouchLog.Number(rect.width) + " " + TouchLog.Number(rect.height));
        }
        if (m_Frame >= frames)
        {
            TouchLog.Line("done");
            Application.Quit();
        }
    }
}
