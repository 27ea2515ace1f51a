using VeltoEngine;

// Composite skinned controls over the immediate-mode GUI: a switch that
// settles at 0 or 1, labelled switch and slider rows, text fields with a
// clear button (plain or masked) and a row of page dots. Each call draws in
// the current GUI pass and returns the new value; nothing is kept between
// calls. The script-language copy is a behaviour (that does nothing when
// attached), the C# copy a static class.
#if VELTO_SCRIPT_LANGUAGE
public class GuiKit : MonoBehaviour
#else
public static class GuiKit
#endif
{
    // The styles looked up by name in the current skin.
    public const string SliderTrackStyle = "kit slider";
    public const string SliderThumbStyle = "kit thumb";
    public const string RowLabelStyle = "kit row label";
    public const string ClearButtonStyle = "kit clear button";
    public const string TextFieldStyle = "kit text field";
    public const string PageDotStyle = "kit page dot";

    // The first character masks passwords.
    public const string MaskText = "*";
    // Automatic control names: the prefix, the x, the separator, the y.
    public const string ControlNamePrefix = "GuiKit field ";
    public const string ControlNameSeparator = ":";

    const float SwitchWidth = 121f;
    const float SwitchHeight = 41f;
    const float LabelOverlap = 3f;
    const float DotSize = 13f;
    const int DefaultMaxLength = 255;

    static GUIStyle Named(string name)
    {
        return GUI.GetCurrentSkin().FindStyleByName(name);
    }

    // ---- Switch ----

    // A slider over 0..1 that settles at 1 above 0.5, else at 0, when the
    // pointer is released anywhere.
    public static float Switch(Rect rect, float value, GUIStyle trackStyle, GUIStyle thumbStyle)
    {
        value = GUI.DrawHorizontalSlider(rect, value, 0f, 1f, trackStyle, thumbStyle);
        if (Input.GetMouseButtonUp(0))
            value = value > 0.5f ? 1f : 0f;
        return value;
    }

    public static float Switch(float x, float y, float value, GUIStyle trackStyle, GUIStyle thumbStyle, float s)
    {
        return Switch(new Rect(x, y, SwitchWidth * s, SwitchHeight * s), value, trackStyle, thumbStyle);
    }

    public static float Switch(float x, float y, float value, GUIStyle trackStyle, GUIStyle thumbStyle)
    {
        return Switch(x, y, value, trackStyle, thumbStyle, 1f);
    }

    // ---- Labelled switch ----

    // The label over the row up to the switch (overlapping it by 3s), the
    // switch at the row's right end, 41s high whatever the row's height.
    public static float LabelledSwitch(Rect rect, float value, string label, GUIStyle trackStyle,
        GUIStyle thumbStyle, GUIStyle labelStyle, float s)
    {
        GUI.DrawLabel(new Rect(rect.x, rect.y, rect.width - SwitchWidth * s + LabelOverlap * s, rect.height), label,
            labelStyle);
        return Switch(rect.x + rect.width - SwitchWidth * s, rect.y, value, trackStyle, thumbStyle, s);
    }

    public static float LabelledSwitch(Rect rect, float value, string label, GUIStyle trackStyle,
        GUIStyle thumbStyle, GUIStyle labelStyle)
    {
        return LabelledSwitch(rect, value, label, trackStyle, thumbStyle, labelStyle, 1f);
    }

    // ---- Labelled slider ----

    // The label over the first labelWidth (plus 3) of the row, the slider
    // over the rest.
    public static float LabelledSlider(Rect rect, float labelWidth, float value, float min, float max, string label,
        GUIStyle sliderStyle, GUIStyle thumbStyle, GUIStyle labelStyle, float s)
    {
        GUI.DrawLabel(new Rect(rect.x, rect.y, (labelWidth + LabelOverlap) * s, rect.height), label, labelStyle);
        return GUI.DrawHorizontalSlider(new Rect(rect.x + labelWidth * s, rect.y, rect.width - labelWidth * s,
            rect.height), value, min, max, sliderStyle, thumbStyle);
    }

    public static float LabelledSlider(Rect rect, float labelWidth, float value, float min, float max, string label)
    {
        return LabelledSlider(rect, labelWidth, value, min, max, label, Named(SliderTrackStyle),
            Named(SliderThumbStyle), Named(RowLabelStyle), 1f);
    }

#if VELTO_SCRIPT_LANGUAGE
    // The label is any value the script runtime can take as a text.
    public static float LabelledSlider(Rect rect, float labelWidth, float value, object label)
    {
        return LabelledSlider(rect, labelWidth, value, 0f, 1f, (string)label);
    }
#else
    public static float LabelledSlider(Rect rect, float labelWidth, float value, string label)
    {
        return LabelledSlider(rect, labelWidth, value, 0f, 1f, label);
    }
#endif

    public static float LabelledSlider(Rect rect, float labelWidth, float value, string label, GUIStyle sliderStyle,
        GUIStyle thumbStyle, GUIStyle labelStyle)
    {
        return LabelledSlider(rect, labelWidth, value, 0f, 1f, label, sliderStyle, thumbStyle, labelStyle, 1f);
    }

    // ---- Text fields ----

    // The automatic name of a field at the rectangle's position.
    public static string ControlName(Rect rect)
    {
        return ControlNamePrefix + rect.x + ControlNameSeparator + rect.y;
    }

    // A field with a clear button at its right, issued before and again
    // after the field; a click empties the text and focuses the field.
    public static string ClearableField(Rect rect, string text, int maxLength, bool masked, char mask,
        string controlName)
    {
        Rect clear = new Rect(rect.x + rect.width - 29f, rect.y + 12f, 19f, 19f);
        if (GUI.DrawButton(clear, GUIContent.none, Named(ClearButtonStyle))) {
            text = "";
            GUI.FocusNamedControl(controlName);
        }
        GUI.SetNameOfNextControl(controlName);
        if (masked)
            text = GUI.EditPasswordField(rect, text, mask, maxLength, Named(TextFieldStyle));
        else
            text = GUI.EditTextField(rect, text, maxLength, Named(TextFieldStyle));
        if (GUI.DrawButton(clear, GUIContent.none, Named(ClearButtonStyle))) {
            text = "";
            GUI.FocusNamedControl(controlName);
        }
        return text;
    }

    public static string TextField(Rect rect, string text)
    {
        return ClearableField(rect, text, DefaultMaxLength, false, MaskText[0], ControlName(rect));
    }

    public static string TextField(Rect rect, string text, int maxLength)
    {
        return ClearableField(rect, text, maxLength, false, MaskText[0], ControlName(rect));
    }

    public static string TextField(Rect rect, string text, string controlName)
    {
        return ClearableField(rect, text, DefaultMaxLength, false, MaskText[0], controlName);
    }

    public static string TextField(Rect rect, string text, int maxLength, string controlName)
    {
        return ClearableField(rect, text, maxLength, false, MaskText[0], controlName);
    }

    public static string PasswordField(Rect rect, string text)
    {
        return ClearableField(rect, text, DefaultMaxLength, true, MaskText[0], ControlName(rect));
    }

    public static string PasswordField(Rect rect, string text, int maxLength)
    {
        return ClearableField(rect, text, maxLength, true, MaskText[0], ControlName(rect));
    }

    public static string PasswordField(Rect rect, string text, char mask)
    {
        return ClearableField(rect, text, DefaultMaxLength, true, mask, ControlName(rect));
    }

    public static string PasswordField(Rect rect, string text, char mask, int maxLength)
    {
        return ClearableField(rect, text, maxLength, true, mask, ControlName(rect));
    }

    public static string PasswordField(Rect rect, string text, string controlName)
    {
        return ClearableField(rect, text, DefaultMaxLength, true, MaskText[0], controlName);
    }

    public static string PasswordField(Rect rect, string text, int maxLength, string controlName)
    {
        return ClearableField(rect, text, maxLength, true, MaskText[0], controlName);
    }

    public static string PasswordField(Rect rect, string text, char mask, string controlName)
    {
        return ClearableField(rect, text, DefaultMaxLength, true, mask, controlName);
    }

    public static string PasswordField(Rect rect, string text, char mask, int maxLength, string controlName)
    {
        return ClearableField(rect, text, maxLength, true, mask, controlName);
    }

    // ---- Page dots ----

    // One toggle per dot, centred on the point; the current dot on, a dot of
    // state -1 disabled unless current. The toggles' results are not used.
    public static void PageDots(float centerX, float centerY, int[] states, int current, float s, GUIStyle dotStyle)
    {
        int n = states.Length;
        float d = DotSize * s;
        for (int i = 0; i < n; ++i) {
            bool on = i == current;
            bool unavailable = states[i] == -1;
            if (!on && unavailable)
                GUI.SetEnabled(false);
            GUI.DrawToggle(new Rect(centerX - n * d / 2f + i * d, centerY - d / 2f, d, d), on, GUIContent.none,
                dotStyle);
            if (unavailable)
                GUI.SetEnabled(true);
        }
    }

    public static void PageDots(float centerX, float centerY, int[] states, int current, float s)
    {
        PageDots(centerX, centerY, states, current, s, Named(PageDotStyle));
    }

    public static void PageDots(float centerX, float centerY, int[] states, int current, GUIStyle dotStyle)
    {
        PageDots(centerX, centerY, states, current, 1f, dotStyle);
    }

    public static void PageDots(float centerX, float centerY, int[] states, int current)
    {
        PageDots(centerX, centerY, states, current, 1f, Named(PageDotStyle));
    }

    public static void PageDots(float centerX, float centerY, int count, int current, float s, GUIStyle dotStyle)
    {
        PageDots(centerX, centerY, new int[count], current, s, dotStyle);
    }

    public static void PageDots(float centerX, float centerY, int count, int current, float s)
    {
        PageDots(centerX, centerY, new int[count], current, s, Named(PageDotStyle));
    }

    public static void PageDots(float centerX, float centerY, int count, int current, GUIStyle dotStyle)
    {
        PageDots(centerX, centerY, new int[count], current, 1f, dotStyle);
    }

    public static void PageDots(float centerX, float centerY, int count, int current)
    {
        PageDots(centerX, centerY, new int[count], current, 1f, Named(PageDotStyle));
    }
}
