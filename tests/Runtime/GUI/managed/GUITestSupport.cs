using System;
using System.Reflection;
using VeltoEngine;

// What the GUI tests share: events at a pointer position, a skin with every
// style slot filled, and the members the engine invokes by name.
public static class GUITestSupport
{
    private static GUISkin s_Skin;

    public static object CallPrivate(Type type, string method, params object[] arguments)
    {
        MethodInfo info = type.GetMethod(method, BindingFlags.NonPublic | BindingFlags.Static);
        return info.Invoke(null, arguments);
    }

    public static object CallPrivate(object target, string method, params object[] arguments)
    {
        MethodInfo info = target.GetType().GetMethod(method, BindingFlags.NonPublic | BindingFlags.Instance);
        return info.Invoke(target, arguments);
    }

    // Sets a style field that scripts can only read, the way skin data fills
    // it (the native record is not refreshed).
    public static void SetStyleField(GUIStyle style, string field, object value)
    {
        typeof(GUIStyle).GetField(field, BindingFlags.NonPublic | BindingFlags.Instance).SetValue(style, value);
    }

    public static object GetStyleField(GUIStyle style, string field)
    {
        return typeof(GUIStyle).GetField(field, BindingFlags.NonPublic | BindingFlags.Instance).GetValue(style);
    }

    public static Event PointerEvent(EventType type, float x, float y)
    {
        Event evt = new Event();
        evt.storedType = type;
        typeof(Event).GetField("m_MousePosition", BindingFlags.NonPublic | BindingFlags.Instance)
            .SetValue(evt, new Vector2(x, y));
        return evt;
    }

    // A new skin (made quietly) with the custom styles, whose empty style
    // slots are filled.
    public static GUISkin NewSkin(params GUIStyle[] customStyles)
    {
        Application.RegisterLogCallback((c, s, t) => { });
        GUISkin skin = new GUISkin();
        Application.RegisterLogCallback(null);
        if (customStyles.Length != 0)
            typeof(GUISkin).GetField("m_CustomStyles", BindingFlags.NonPublic | BindingFlags.Instance)
                .SetValue(skin, customStyles);
        skin.LookUpStyle("button");
        return skin;
    }

    public static GUISkin Skin()
    {
        if (s_Skin == null)
            s_Skin = NewSkin();
        return s_Skin;
    }
}
