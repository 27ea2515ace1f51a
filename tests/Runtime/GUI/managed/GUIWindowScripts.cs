using VeltoEngine;

// A behaviour with one in-game window (no frame) that drags by its whole
// area; the passes of both go to the trace, the window's corner on repaint.
public class GuiWindowPanel : MonoBehaviour
{
    private Rect m_Rect = new Rect(50f, 150f, 200f, 100f);

    void OnGUI()
    {
        Event evt = Event.currentEvent;
        if (evt.type == EventType.Repaint)
            Trace.Add(name + " Repaint at " + m_Rect.x + "," + m_Rect.y);
        else
            Trace.Add(name + " " + evt.type);
        m_Rect = GUI.DrawWindow(3, m_Rect, Contents, "panel", GUIStyle.GetEmptyStyle());
    }

    private void Contents(int id)
    {
        Trace.Add("window " + id + " " + Event.currentEvent.type);
        GUI.DragWindowArea();
    }
}
