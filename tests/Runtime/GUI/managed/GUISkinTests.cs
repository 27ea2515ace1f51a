using System;
using System.Collections.Generic;
using System.Reflection;
using VeltoEngine;

// Skins: the style table and its lookups, custom styles, the error style,
// destroyed skins and the GUI settings.
public static class GUISkinTests
{
    private static readonly List<string> s_Warnings = new List<string>();
    private static readonly List<string> s_Errors = new List<string>();

    private static void Record(string condition, string stackTrace, LogType type)
    {
        if (type == LogType.Warning)
            s_Warnings.Add(condition);
        else if (type == LogType.Error)
            s_Errors.Add(condition);
    }

    // Runs the action and hands back the warnings and errors it logged.
    private static void Logged(Action action, out List<string> warnings, out List<string> errors)
    {
        s_Warnings.Clear();
        s_Errors.Clear();
        Application.RegisterLogCallback(Record);
        try
        {
            action();
        }
        finally
        {
            Application.RegisterLogCallback(null);
        }
        warnings = new List<string>(s_Warnings);
        errors = new List<string>(s_Errors);
    }

    private static GUISkin NewSkin()
    {
        GUISkin skin = null;
        List<string> warnings, errors;
        Logged(() => skin = new GUISkin(), out warnings, out errors);
        return skin;
    }

    private static void SetCustomStyles(GUISkin skin, GUIStyle[] styles)
    {
        typeof(GUISkin).GetField("m_CustomStyles", BindingFlags.NonPublic | BindingFlags.Instance)
            .SetValue(skin, styles);
    }

    private static GUIStyle Named(string name)
    {
        GUIStyle style = new GUIStyle();
        style.name = name;
        return style;
    }

    public static void ANewSkinHasOneEmptyCustomStyleAndDefaultSettings()
    {
        GUISkin skin = NewSkin();
        Expect.Equal(1, skin.customStyles.Length, "one custom style");
        Expect.True(skin.customStyles[0] == null, "an empty one");
        Expect.True(skin.buttonStyle == null, "slots are filled by the first lookup");
        Expect.True(skin.settings != null, "settings");
        Expect.True(skin.settings.wordOnDoubleClick && skin.settings.lineOnTripleClick, "click selections");
        Expect.Equal(Color.white, skin.settings.cursorColor, "cursor colour");
        Expect.Equal(new Color(0.5f, 0.5f, 1f, 1f), skin.settings.selectionColor, "selection colour");
    }

    public static void LookupsIgnoreCaseAndNameTheSlots()
    {
        GUISkin skin = NewSkin();
        GUIStyle button = skin.LookUpStyle("button");
        Expect.True(button != null && button == skin.buttonStyle, "the button slot");
        Expect.Equal("button", skin.buttonStyle.name, "the slot's name");
        foreach (string name in new string[] { "BUTTON", "Button", "bUtToN" })
            Expect.True(skin.LookUpStyle(name) == button, name);
        GUIStyle[] slots = {
            skin.boxStyle, skin.buttonStyle, skin.toggleStyle, skin.labelStyle, skin.textFieldStyle,
            skin.textAreaStyle, skin.windowStyle, skin.horizontalSliderStyle, skin.horizontalSliderThumbStyle,
            skin.verticalSliderStyle, skin.verticalSliderThumbStyle,
            skin.horizontalScrollbarStyle, skin.horizontalScrollbarThumbStyle, skin.horizontalScrollbarLeftButtonStyle,
            skin.horizontalScrollbarRightButtonStyle, skin.verticalScrollbarStyle, skin.verticalScrollbarThumbStyle,
            skin.verticalScrollbarUpButtonStyle, skin.verticalScrollbarDownButtonStyle, skin.scrollViewStyle };
        HashSet<string> names = new HashSet<string>(StringComparer.OrdinalIgnoreCase);
        foreach (GUIStyle slot in slots)
        {
            Expect.True(slot != null, "every slot filled");
            Expect.True(names.Add(slot.name), "distinct name " + slot.name);
            Expect.True(skin.LookUpStyle(slot.name.ToUpperInvariant()) == slot, "found by name " + slot.name);
        }
        // The scrollbars' companions are their bar's name and a suffix.
        string h = skin.horizontalScrollbarStyle.name;
        string v = skin.verticalScrollbarStyle.name;
        Expect.True(skin.LookUpStyle(h + "thumb") == skin.horizontalScrollbarThumbStyle, "h thumb");
        Expect.True(skin.LookUpStyle(h + "leftbutton") == skin.horizontalScrollbarLeftButtonStyle, "left button");
        Expect.True(skin.LookUpStyle(h + "rightbutton") == skin.horizontalScrollbarRightButtonStyle, "right button");
        Expect.True(skin.LookUpStyle(v + "thumb") == skin.verticalScrollbarThumbStyle, "v thumb");
        Expect.True(skin.LookUpStyle(v + "upbutton") == skin.verticalScrollbarUpButtonStyle, "up button");
        Expect.True(skin.LookUpStyle(v + "downbutton") == skin.verticalScrollbarDownButtonStyle, "down button");
    }

    public static void AMissGivesTheErrorStyleWithOneWarning()
    {
        GUISkin skin = NewSkin();
        List<string> warnings, errors;
        GUIStyle found = null;
        Logged(() => found = skin.LookUpStyle("nothing"), out warnings, out errors);
        Expect.True(found == null, "no style");
        Expect.Equal(0, warnings.Count, "silent lookup");
        Logged(() => found = skin.FindStyleByName("nothing"), out warnings, out errors);
        Expect.True(found == GUISkin.GetErrorStyle(), "the error style");
        Expect.Equal(1, warnings.Count, "one warning");
        Expect.True(warnings.Count == 1 && warnings[0].Contains("'nothing'"), "naming the style");
        Expect.Equal(Color.red, GUISkin.GetErrorStyle().normal.textColor, "red text");
        Expect.True(GUISkin.GetErrorStyle().stretchHeight, "stretches in height");
    }

    public static void CustomStylesAreFoundAndNullNamesAreSkipped()
    {
        GUISkin skin = NewSkin();
        GUIStyle hud = Named("Hud");
        GUIStyle unnamed = Named(null);
        GUIStyle empty = Named("");
        GUIStyle shadow = Named("BUTTON");
        SetCustomStyles(skin, new GUIStyle[] { null, unnamed, hud, empty, shadow });
        List<string> warnings, errors;
        GUIStyle found = null;
        Logged(() => found = skin.LookUpStyle("hud"), out warnings, out errors);
        Expect.True(found == hud, "the custom style, any case");
        Expect.Equal(1, warnings.Count, "one warning for the unnamed style");
        Expect.True(skin.LookUpStyle("") == empty, "the empty name is a key");
        Expect.True(skin.LookUpStyle("button") == shadow, "a custom style hides the slot of its name");
        Logged(() => found = skin.LookUpStyle(null), out warnings, out errors);
        Expect.True(found == null && warnings.Count == 0, "a null name finds nothing");
        Logged(() => found = skin.FindStyleByName(null), out warnings, out errors);
        Expect.True(found == GUISkin.GetErrorStyle() && warnings.Count == 1,
                    "error style and a warning for a null name");
    }

    public static void TheTableIsBuiltOnce()
    {
        GUISkin skin = NewSkin();
        skin.LookUpStyle("box");
        SetCustomStyles(skin, new GUIStyle[] { Named("late") });
        Expect.True(skin.LookUpStyle("late") == null, "a later custom style is not found");
    }

    public static void ADestroyedSkinLogsAndFindsTheErrorStyle()
    {
        GUISkin skin = NewSkin();
        VeltoEngine.Object.DestroyImmediate(skin);
        List<string> warnings, errors;
        GUIStyle found = null;
        Logged(() => found = skin.LookUpStyle("box"), out warnings, out errors);
        Expect.True(found == null, "none");
        Expect.Equal(1, errors.Count, "an error");
        Logged(() => found = skin.FindStyleByName("box"), out warnings, out errors);
        Expect.True(found == GUISkin.GetErrorStyle(), "the error style, no exception");
        Expect.True(warnings.Count == 1 && warnings[0].Contains("in skin ''"), "an empty skin name");
    }

    public static void TheCursorFlashSpeedFallsBackToTheDefault()
    {
        GUISettings settings = new GUISettings();
        FieldInfo speed = typeof(GUISettings).GetField("m_CursorFlashSpeed",
            BindingFlags.NonPublic | BindingFlags.Instance);
        Expect.Equal(2f, settings.cursorFlashSpeed, "-1: the engine's default");
        speed.SetValue(settings, 0f);
        Expect.Equal(0f, settings.cursorFlashSpeed, "0: never blinks");
        speed.SetValue(settings, 3.5f);
        Expect.Equal(3.5f, settings.cursorFlashSpeed, "the stored value");
    }

    public static void ActivatingASkinWithoutAFontCallsTheChangeCallback()
    {
        GUISkin skin = NewSkin();
        int calls = 0;
        FieldInfo callback = typeof(GUISkin).GetField("m_SkinChanged", BindingFlags.NonPublic | BindingFlags.Static);
        callback.SetValue(null, (Action)(() => ++calls));
        try
        {
            typeof(GUISkin).GetMethod("Activate", BindingFlags.NonPublic | BindingFlags.Instance).Invoke(skin, null);
        }
        finally
        {
            callback.SetValue(null, null);
        }
        Expect.Equal(1, calls, "the callback ran");
    }
}

// Descriptions of a skin style's managed fields and of its native record, for
// the test of skins read from data (GUIScriptTests.cpp).
public static class GUISkinRecords
{
    private static string Offsets(int[] values)
    {
        return values[0] + " " + values[1] + " " + values[2] + " " + values[3];
    }

    private static string Offsets(EdgeOffsets offsets)
    {
        return offsets.left + " " + offsets.right + " " + offsets.top + " " + offsets.bottom;
    }

    public static string Managed(GUISkin skin, string styleName)
    {
        GUIStyle style = skin.LookUpStyle(styleName);
        return "border " + Offsets(style.border) + ", padding " + Offsets(style.padding) + ", margin " +
            Offsets(style.margin) + ", text " + style.normal.textColor + ", alignment " + style.alignment +
            ", fixed height " + style.fixedHeight;
    }

    public static string Native(GUISkin skin, string styleName)
    {
        GUIStyle style = skin.LookUpStyle(styleName);
        return "border " + Offsets(GUIStyleTestHooks.NativeOffsets(style, "border")) + ", padding " +
            Offsets(GUIStyleTestHooks.NativeOffsets(style, "padding")) + ", margin " +
            Offsets(GUIStyleTestHooks.NativeOffsets(style, "margin")) + ", text " +
            GUIStyleTestHooks.NativeTextColor(style, 0) + ", alignment " +
            GUIStyleTestHooks.NativeSettings(style)[1] + ", fixed height " + GUIStyleTestHooks.NativeFloats(style)[5];
    }
}
