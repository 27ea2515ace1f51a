using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.ExceptionServices;
using VeltoEngine;

// What the front-end tests share: the copies of a script in the two modules,
// a script under test read and written by field name (both copies have the
// same fields), input set frame by frame, and the GUI draws recorded.
public static class FrontEnd
{
    public const float Step = 1f / 32f;

    // The script of the class in each module that has it: the
    // script-language copy keeps the class name, the C# copy's name ends in
    // "CSharp".
    public static Type[] Copies(string className, bool alsoCSharp)
    {
        List<Type> types = new List<Type>();
        types.Add(FindType(className + ", Assembly-VeltoScript"));
        if (alsoCSharp)
            types.Add(FindType(className + "CSharp, Assembly-CSharp"));
        return types.ToArray();
    }

    static Type FindType(string name)
    {
        Type type = Type.GetType(name);
        if (type == null)
            Expect.Fail("no script " + name);
        return type;
    }

    public static string CopyName(Type type)
    {
        return type.Assembly.GetName().Name;
    }

    public static ScriptUnderTest Add(Type type, string objectName)
    {
        GameObject gameObject = FrontEndTestHooks.NewGameObject(objectName);
        return new ScriptUnderTest((MonoBehaviour)gameObject.AddComponent(type));
    }

    // ---- Input ----

    public static void NoInput()
    {
        FrontEndTestHooks.ClearTouches();
        FrontEndTestHooks.SetMouse(0f, 0f, false);
    }

    public static void Touch(int fingerId, float x, float y, TouchPhase phase)
    {
        FrontEndTestHooks.ClearTouches();
        FrontEndTestHooks.AddTouch(fingerId, x, y, (int)phase);
    }

    // Mouse button 0 held at the point (pressed in the next frame when it
    // was up).
    public static void SetMouseHeld(float x, float y)
    {
        FrontEndTestHooks.SetMouse(x, y, true);
    }

    public static void Frame()
    {
        FrontEndTestHooks.Step(Step, false);
    }

    public static void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            FrontEndTestHooks.Step(Step, false);
    }

    // ---- Logging ----

    static List<string> s_Log;

    // Collects the log messages until TakeLog.
    public static void CaptureLog()
    {
        s_Log = new List<string>();
        Application.RegisterLogCallback((message, stack, type) => s_Log.Add(type + ": " + message));
    }

    public static List<string> TakeLog()
    {
        Application.RegisterLogCallback(null);
        List<string> log = s_Log ?? new List<string>();
        s_Log = null;
        return log;
    }

    // ---- GUI passes ----

    static GUISkin s_Skin;

    // A skin with every style; made again when the fixture destroyed the last.
    public static GUISkin Skin()
    {
        if (s_Skin == null)
            s_Skin = GUITestSupport.NewSkin();
        return s_Skin;
    }

    // One GUI pass of the event over the script's OnGUI, with the skin made
    // current first (the tests have no built-in skin) and the GUI colour
    // given, as an earlier script might leave it.
    public static void GUIPass(Event evt, GUISkin skin, Color color, MonoBehaviour script)
    {
        GUIPass(evt, skin, color, () => new ScriptUnderTest(script).Call("OnGUI"));
    }

    // The same with any body (a window function, a kit call).
    public static void GUIPass(Event evt, GUISkin skin, Color color, Action body)
    {
        GUITestPasses.Pass(evt, skin, () => {
            GUI.SetColor(color);
            body();
            return 0;
        });
    }

    public static Event PointerEvent(EventType type, float x, float y)
    {
        return GUITestSupport.PointerEvent(type, x, y);
    }

    public static void Repaint(MonoBehaviour script)
    {
        GUIPass(GUITestSupport.PointerEvent(EventType.Repaint, 0f, 0f), Skin(), Color.white, script);
    }

    // A press and a release at the point (GUI coordinates of the pass).
    public static void Click(MonoBehaviour script, float x, float y)
    {
        GUIPass(GUITestSupport.PointerEvent(EventType.PointerDown, x, y), Skin(), Color.white, script);
        GUIPass(GUITestSupport.PointerEvent(EventType.PointerUp, x, y), Skin(), Color.white, script);
    }

    // ---- Drawing ----

    public static List<GUIDraw> TakeDraws()
    {
        List<GUIDraw> draws = new List<GUIDraw>();
        int count = FrontEndTestHooks.RecordCount();
        for (int i = 0; i < count; ++i) {
            GUIDraw draw = new GUIDraw();
            IntPtr style;
            int flags;
            draw.isTexture = FrontEndTestHooks.RecordAt(i, out draw.position, out draw.color, out draw.matrix,
                out draw.image, out style, out flags) == 1;
            draw.style = style;
            draw.on = (flags & 1) != 0;
            draw.enabled = (flags & 2) != 0;
            draw.text = FrontEndTestHooks.RecordText(i);
            draws.Add(draw);
        }
        FrontEndTestHooks.StartRecording();
        return draws;
    }

    // The native record of a style, to compare with GUIDraw.style.
    public static IntPtr StyleRecord(GUIStyle style)
    {
        FieldInfo field = typeof(GUIStyle).GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance);
        return (IntPtr)field.GetValue(style);
    }
}

// One recorded GUI draw.
public sealed class GUIDraw
{
    public bool isTexture;
    public Rect position;
    public Color color;
    public Matrix4x4 matrix;
    public int image;
    public IntPtr style;
    public string text;
    public bool on;
    public bool enabled;
}

// A script behaviour whose fields and methods a test reaches by name, so that
// one table of cases runs against each copy of the script.
public sealed class ScriptUnderTest
{
    const BindingFlags Members = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance |
        BindingFlags.Static;

    public readonly MonoBehaviour behaviour;

    public ScriptUnderTest(MonoBehaviour target)
    {
        behaviour = target;
    }

    public string Copy
    {
        get { return FrontEnd.CopyName(behaviour.GetType()); }
    }

    FieldInfo Field(string name)
    {
        FieldInfo field = behaviour.GetType().GetField(name, Members);
        if (field == null)
            throw new ArgumentException(behaviour.GetType().FullName + " has no field " + name);
        return field;
    }

    // Whether the script has an instance field of the name (constants and
    // statics do not count).
    public bool HasField(string name)
    {
        return behaviour.GetType().GetField(name, BindingFlags.Public | BindingFlags.NonPublic |
            BindingFlags.Instance) != null;
    }

    public T Get<T>(string name)
    {
        return (T)Field(name).GetValue(behaviour);
    }

    public void Set(string name, object value)
    {
        Field(name).SetValue(behaviour, value);
    }

    public object Call(string name, params object[] arguments)
    {
        MethodInfo method = behaviour.GetType().GetMethod(name, Members);
        if (method == null)
            throw new ArgumentException(behaviour.GetType().FullName + " has no method " + name);
        try {
            return method.Invoke(method.IsStatic ? null : behaviour, arguments);
        } catch (TargetInvocationException e) {
            ExceptionDispatchInfo.Capture(e.InnerException).Throw();
            throw;
        }
    }
}
