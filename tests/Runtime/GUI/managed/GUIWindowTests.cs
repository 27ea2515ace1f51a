using System;
using System.Collections.Generic;
using System.Reflection;
using VeltoEngine;

// In-game windows dispatched as the event manager dispatches them: depth by
// declaration order, presses that focus and renumber, raising and lowering,
// routing to the focused window, dragging (also under a scaled GUI matrix),
// forgotten windows, windows without a function, and windows sized by
// automatic layout. The windows draw no frame (the empty style), so no pass
// here draws.
public static class GUIWindowTests
{
    private static readonly List<string> s_Ran = new List<string>();

    private static object CallPrivate(Type type, string method, params object[] arguments)
    {
        return GUITestSupport.CallPrivate(type, method, arguments);
    }

    private static Event MakeEvent(EventType type, Vector2 at)
    {
        return GUITestSupport.PointerEvent(type, at.x, at.y);
    }

    private static GUIWindowRecord Record(int id)
    {
        PropertyInfo registry = typeof(GUI).GetProperty("windowRegistry", BindingFlags.NonPublic | BindingFlags.Static);
        return ((GUIWindowRegistry)registry.GetValue(null, null)).Get(id);
    }

    private static int FocusedWindow()
    {
        PropertyInfo focused = typeof(GUI).GetProperty("focusedWindow", BindingFlags.NonPublic | BindingFlags.Static);
        return (int)focused.GetValue(null, null);
    }

    // One event as the event manager passes it: the windows call, then (when
    // no window used it) the behaviour's OnGUI, whose end ends the windows.
    private static void Run(EventType type, Vector2 at, Action onGUI)
    {
        IDList list = GUIUtility.GetInGameWindowsIDList();
        Event windowsEvent = MakeEvent(type, at);
        CallPrivate(typeof(GUIUtility), "BeginGUI", windowsEvent, 0, 0, true, list);
        CallPrivate(typeof(GUI), "BeginWindows", windowsEvent, 0, list, 0);
        if (windowsEvent.storedType == EventType.Used)
            return;
        Event evt = MakeEvent(type, at);
        CallPrivate(typeof(GUIUtility), "BeginGUI", evt, 0, 1, true, list);
        try
        {
            GUI.SetCurrentSkin(GUITestSupport.Skin());
            onGUI();
        }
        finally
        {
            CallPrivate(typeof(GUIUtility), "EndGUI", true, true, list);
        }
    }

    // The layout pass of the event, then the event.
    private static void Dispatch(EventType type, Vector2 at, Action onGUI)
    {
        Run(EventType.Layout, at, onGUI);
        Run(type, at, onGUI);
    }

    private static GUIWindowCallback Function(string name)
    {
        return id => s_Ran.Add(name + " " + Event.currentEvent.type);
    }

    private static Rect Declare(int id, Rect rect, GUIWindowCallback function)
    {
        return GUI.DrawWindow(id, rect, function, "w" + id, GUIStyle.GetEmptyStyle());
    }

    // Forgets every window: a layout in which none is declared.
    private static void Reset()
    {
        GUIUtility.mouseCaptureControl = 0;
        Run(EventType.Layout, Vector2.zero, () => GUI.ClearWindowFocus());
        s_Ran.Clear();
    }

    public static void DepthFollowsDeclarationAndAPressRenumbers()
    {
        Reset();
        Action twoWindows = () =>
        {
            Declare(1, new Rect(0f, 0f, 100f, 100f), Function("one"));
            Declare(2, new Rect(50f, 50f, 100f, 100f), Function("two"));
        };
        Run(EventType.Layout, Vector2.zero, twoWindows);
        Expect.Equal(0, Record(1).depth, "the first declared is in front");
        Expect.Equal(1, Record(2).depth, "the second behind it");

        var presses = new[] {
            new { what = "on the overlap", at = new Vector2(75f, 75f), focused = 1, one = 0, two = 1, ran = "one PointerDown" },
            new { what = "on the back window alone", at = new Vector2(140f, 140f), focused = 2, one = 1, two = 0, ran = "two PointerDown" },
            new { what = "on the overlap again", at = new Vector2(75f, 75f), focused = 2, one = 1, two = 0, ran = "two PointerDown" },
            new { what = "outside both", at = new Vector2(300f, 300f), focused = -1, one = 1, two = 0, ran = "" },
        };
        foreach (var c in presses)
        {
            s_Ran.Clear();
            Dispatch(EventType.PointerDown, c.at, twoWindows);
            Expect.Equal(c.focused, FocusedWindow(), c.what + ": focus");
            Expect.Equal(c.one, Record(1).depth, c.what + ": depth of the first");
            Expect.Equal(c.two, Record(2).depth, c.what + ": depth of the second");
            string ran = string.Join(", ", s_Ran.FindAll(s => s.EndsWith("PointerDown")).ToArray());
            Expect.Equal(c.ran, ran, c.what + ": window run for the press");
        }
    }

    public static void WindowsAreRaisedAndLowered()
    {
        Reset();
        List<string> errors = new List<string>();
        Action declare = () =>
        {
            Declare(1, new Rect(0f, 0f, 10f, 10f), Function("one"));
            Declare(2, new Rect(0f, 20f, 10f, 10f), Function("two"));
            Declare(3, new Rect(0f, 40f, 10f, 10f), Function("three"));
        };
        Run(EventType.Layout, Vector2.zero, declare);
        Application.RegisterLogCallback((text, stack, type) => errors.Add(text));
        try
        {
            Run(EventType.Layout, Vector2.zero, () =>
            {
                declare();
                GUI.LowerWindow(1);
            });
            Expect.Equal(3, Record(1).depth, "lowered behind 0, 1, 2");
            Run(EventType.Layout, Vector2.zero, () =>
            {
                declare();
                GUI.RaiseWindow(3);
                GUI.RaiseWindow(99);
            });
            Expect.Equal(-1, Record(3).depth, "raised in front of every depth of 0 or more");
            Expect.Equal(1, Record(2).depth, "the other keeps its depth");
            Expect.Equal(1, errors.Count, "a missing window is reported");
            Expect.True(errors.Count == 1 && errors[0].EndsWith("99"), "the report names the ID");
        }
        finally
        {
            Application.RegisterLogCallback(null);
        }
        Dispatch(EventType.PointerDown, new Vector2(500f, 500f), declare);
        Expect.Equal(0, Record(3).depth, "a press after a change renumbers: raised first");
        Expect.Equal(1, Record(2).depth, "then the second");
        Expect.Equal(2, Record(1).depth, "the lowered one last");
    }

    public static void KeysGoToTheFocusedWindowOnly()
    {
        Reset();
        Action declare = () =>
        {
            Declare(7, new Rect(0f, 0f, 50f, 50f), Function("seven"));
            Declare(8, new Rect(100f, 0f, 50f, 50f), Function("eight"));
        };
        Dispatch(EventType.KeyDown, new Vector2(120f, 10f), declare);
        Expect.Equal(0, s_Ran.FindAll(s => s.EndsWith("KeyDown")).Count, "no focused window: no window runs");
        Run(EventType.Layout, Vector2.zero, () =>
        {
            declare();
            GUI.FocusWindowByID(7);
        });
        s_Ran.Clear();
        Dispatch(EventType.KeyDown, new Vector2(120f, 10f), declare);
        Expect.Equal("seven KeyDown", string.Join(", ", s_Ran.FindAll(s => s.EndsWith("KeyDown")).ToArray()),
                     "the focused window gets the key wherever the pointer is");
    }

    public static void AWindowNotDeclaredInALayoutIsForgotten()
    {
        Reset();
        Run(EventType.Layout, Vector2.zero, () =>
        {
            Declare(1, new Rect(0f, 0f, 10f, 10f), Function("one"));
            Declare(2, new Rect(0f, 20f, 10f, 10f), Function("two"));
        });
        Run(EventType.Layout, Vector2.zero, () => Declare(2, new Rect(0f, 20f, 10f, 10f), Function("two")));
        Expect.True(Record(1) == null, "the window left out is gone");
        Run(EventType.Layout, Vector2.zero, () =>
        {
            Declare(2, new Rect(0f, 20f, 10f, 10f), Function("two"));
            Declare(1, new Rect(0f, 0f, 10f, 10f), Function("one"));
        });
        Expect.Equal(1, Record(1).depth, "declared again, it starts at the back");
    }

    // A press in the window and a drag: the window moves by the drag taken
    // back through the GUI matrix; the next declaration hands the moved
    // rectangle back, the one after takes the caller's again.
    public static void DraggingMovesByThePointerThroughTheGUIMatrix()
    {
        var cases = new[] {
            new { what = "identity", scale = 1f, press = new Vector2(20f, 20f), to = new Vector2(50f, 60f), moved = new Rect(40f, 50f, 100f, 80f) },
            new { what = "scaled by 2", scale = 2f, press = new Vector2(30f, 30f), to = new Vector2(60f, 70f), moved = new Rect(25f, 30f, 100f, 80f) },
        };
        foreach (var c in cases)
        {
            Reset();
            Rect given = new Rect(10f, 10f, 100f, 80f);
            Rect returned = given;
            float scale = c.scale;
            Action declare = () =>
            {
                GUI.SetMatrix(Matrix4x4.TRS(Vector3.zero, Quaternion.identity, new Vector3(scale, scale, 1f)));
                returned = GUI.DrawWindow(5, given, id => GUI.DragWindowArea(), "drag", GUIStyle.GetEmptyStyle());
            };
            Dispatch(EventType.PointerDown, c.press, declare);
            Expect.True(GUIUtility.mouseCaptureControl != 0, c.what + ": the press grabs the window");
            Dispatch(EventType.PointerDrag, c.to, declare);
            Expect.Equal(c.moved, Record(5).rect, c.what + ": moved");
            Dispatch(EventType.PointerUp, c.to, declare);
            Expect.Equal(0, GUIUtility.mouseCaptureControl, c.what + ": released");
            Expect.Equal(c.moved, returned, c.what + ": the next declaration returns the moved rectangle");
            Run(EventType.Layout, c.to, declare);
            Expect.Equal(given, returned, c.what + ": the one after takes the caller's");
        }
    }

    // The drag handle's state is not kept among the controls' state objects:
    // a text field's state 100 IDs after the handle survives the drag.
    public static void ADragLeavesTheStateOfAControlAHundredIDsLater()
    {
        Reset();
        Action declare = () => GUI.DrawWindow(6, new Rect(0f, 0f, 100f, 100f), id => GUI.DragWindowArea(), "drag",
                                              GUIStyle.GetEmptyStyle());
        Dispatch(EventType.PointerDown, new Vector2(10f, 10f), declare);
        int handle = GUIUtility.mouseCaptureControl;
        Expect.True(handle != 0, "the handle holds the mouse");
        object field = GUIUtility.ObtainStateObject(typeof(TextEditingState), handle + 100);
        Dispatch(EventType.PointerDrag, new Vector2(30f, 40f), declare);
        Dispatch(EventType.PointerUp, new Vector2(30f, 40f), declare);
        Expect.True(GUIUtility.PeekStateObject(typeof(TextEditingState), handle + 100) == field,
                    "the text field keeps its state");
        Expect.True(GUIUtility.PeekStateObject(typeof(GUIWindowDragState), handle + 100) == null,
                    "no drag state among the controls' states");
        Expect.Equal(new Rect(20f, 30f, 100f, 100f), Record(6).rect, "the window was dragged");
    }

    public static void AWindowWithoutAFunctionIsReportedOnceAndSkipped()
    {
        Reset();
        List<string> errors = new List<string>();
        Action declare = () =>
        {
            Declare(1, new Rect(0f, 0f, 10f, 10f), null);
            Declare(2, new Rect(0f, 20f, 10f, 10f), Function("two"));
        };
        Application.RegisterLogCallback((text, stack, type) => errors.Add(type + " " + text));
        try
        {
            Run(EventType.Layout, Vector2.zero, declare);
            Dispatch(EventType.PointerDown, new Vector2(5f, 5f), declare);
        }
        finally
        {
            Application.RegisterLogCallback(null);
        }
        Expect.Equal(1, errors.Count, "one report");
        Expect.True(errors.Count == 1 && errors[0].StartsWith("Error"), "an error: " + string.Join("; ", errors.ToArray()));
        Expect.True(s_Ran.Contains("two Layout"), "the other window still runs");
        Expect.Equal(1, FocusedWindow(), "the press still focuses it");
    }

    // Every window function runs with the colours, matrix and enabled state
    // of its declaration, whatever the declaring code set afterwards; on
    // repaint the frame is drawn and the function runs over it.
    public static void AWindowRunsWithTheStateOfItsDeclaration()
    {
        Reset();
        List<string> seen = new List<string>();
        Matrix4x4 scaled = Matrix4x4.TRS(Vector3.zero, Quaternion.identity, new Vector3(2f, 2f, 1f));
        Action declare = () =>
        {
            GUI.SetColor(Color.red);
            GUI.SetEnabled(false);
            GUI.SetMatrix(scaled);
            GUI.DrawWindow(4, new Rect(10f, 10f, 100f, 60f), id =>
            {
                seen.Add(Event.currentEvent.type + " " + GUI.GetColor().Equals(Color.red) + " " + GUI.GetEnabled() +
                         " " + GUI.GetMatrix().Equals(scaled));
            }, "state");
            GUI.SetColor(Color.white);
            GUI.SetEnabled(true);
            GUI.SetMatrix(Matrix4x4.identity);
        };
        Dispatch(EventType.Repaint, new Vector2(30f, 30f), declare);
        Expect.Equal("Layout True False True, Repaint True False True", string.Join(", ", seen.ToArray()),
                     "the declaration's state in the layout and the repaint");
    }
}
