using System.Globalization;
using VeltoEngine;

// Logs every GUI event its OnGUI receives except the layout passes, which it
// only counts, so that a run shows the touch emulation's taps reaching OnGUI.
public class GuiProbe : MonoBehaviour
{
    public int layoutPasses;

    void OnGUI()
    {
        Event evt = Event.current;
        EventType type = evt.type;
        if (type == EventType.Layout)
        {
            ++layoutPasses;
            return;
        }
        if (evt.isPointerEvent)
            Debug.Log(string.Format(CultureInfo.InvariantCulture, "GuiProbe: {0} at ({1}, {2}) button {3}", type,
                evt.mousePosition.x, evt.mousePosition.y, evt.button));
        else
            Debug.Log("GuiProbe: " + type);
    }
}
