using System;
using VeltoEngine;

// Script behaviours with OnGUI for the GUI pass tests. Each adds its events
// to the trace; the statics say what the next OnGUI does.
public class GuiRecorder : MonoBehaviour
{
    public static string useOn = "";

    void OnGUI()
    {
        Event evt = Event.currentEvent;
        Trace.Add(name + " " + evt.type + " at " + evt.mousePosition.x + "," + evt.mousePosition.y);
        if (evt.type.ToString() == useOn)
            evt.MarkUsed();
    }
}

public class GuiNoLayout : MonoBehaviour
{
    void Awake()
    {
        useGUILayout = false;
    }

    void OnGUI()
    {
        Trace.Add(name + " " + Event.currentEvent.type);
    }
}

// Pushes a clip it never pops, then leaves the pass: by exit or by a throw.
public class GuiLeaver : MonoBehaviour
{
    public static string how = "exit";

    void OnGUI()
    {
        GUIClip.Push(new Rect(10f, 10f, 50f, 50f));
        if (how == "exit")
            GUIUtility.ExitGUI();
        throw new InvalidOperationException("leaving OnGUI");
    }
}

// Destroys another game object during the event type given.
public class GuiDestroyer : MonoBehaviour
{
    public static GameObject victim;
    public static string destroyOn = "";

    void OnGUI()
    {
        Trace.Add(name + " " + Event.currentEvent.type);
        if (victim != null && Event.currentEvent.type.ToString() == destroyOn)
        {
            DestroyImmediate(victim);
            victim = null;
        }
    }
}

// Controls with IDs in each pass: the IDs go to the trace.
public class GuiControls : MonoBehaviour
{
    public static string extra = "";

    void OnGUI()
    {
        int a = GUIUtility.NextControlID(1, FocusKind.Default);
        int x = extra == "yes" ? GUIUtility.NextControlID(99, FocusKind.Default) : 0;
        int b = GUIUtility.NextControlID(2, FocusKind.Keyboard);
        Trace.Add("ids " + Event.currentEvent.type + " " + a + " " + x + " " + b);
    }
}

// A behaviour holding a style of its own (no skin): its fields are saved and
// read back like any script's.
public class StyledPanel : MonoBehaviour
{
    public GUIStyle style = new GUIStyle();

    // Fills the managed fields without refreshing the native record.
    public static void Fill(StyledPanel panel)
    {
        GUIStyle style = panel.style;
        style.border = new EdgeOffsets();
        GUITestSupport.SetStyleField(style, "m_Padding", new EdgeOffsets());
        GUITestSupport.SetStyleField(style, "m_Margin", new EdgeOffsets());
        SetOffsets(style.border, 9, 8, 7, 6);
        SetOffsets(style.padding, 1, 2, 3, 4);
        SetOffsets(style.margin, 5, 6, 7, 8);
        style.alignment = 4;
        style.clipping = 0;
        GUITestSupport.SetStyleField(style, "m_FixedHeight", 20f);
        style.name = "panel";
    }

    private static void SetOffsets(EdgeOffsets offsets, int l, int r, int t, int b)
    {
        offsets.left = l;
        offsets.right = r;
        offsets.top = t;
        offsets.bottom = b;
    }
}
