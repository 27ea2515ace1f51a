using System.Globalization;
using System.Reflection;
using VeltoEngine;

// Logs every GUI event its OnGUI receives except the layout passes, which it
// only counts, so that a run shows the touch emulation's taps reaching OnGUI.
public class GuiProbe : MonoBehaviour
{
    // The event record keeps the pointer button in a field the engine fills;
    // scripts have no accessor for it, so the probe reads the field.
    private static readonly FieldInfo s_Button =
        typeof(Event).GetField("m_Button", BindingFlags.NonPublic | BindingFlags.Instance);

    public int layoutPasses;

    void OnGUI()
    {
        Event evt = Event.currentEvent;
        EventType type = evt.type;
        if (type == EventType.Layout)
        {
            ++layoutPasses;
            return;
        }
        if (evt.isPointerEvent)
            Debug.Log(string.Format(CultureInfo.InvariantCulture, "GuiProbe: {0} at ({1}, {2}) button {3}", type,
                evt.mousePosition.x, evt.mousePosition.y, s_Button.GetValue(evt)));
        else
            Debug.Log("GuiProbe: " + type);
    }
}
