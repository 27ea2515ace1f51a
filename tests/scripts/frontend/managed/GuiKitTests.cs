using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.ExceptionServices;
using VeltoEngine;

// The GUI widget kit, both copies: the switch's settling, the rows' layout,
// the clear button, automatic control names and the page dots.
public static class GuiKitTests
{
    static Type[] Kits()
    {
        return new Type[] { Type.GetType("GuiKit, Assembly-VeltoScript"), Type.GetType("GuiKit, Assembly-CSharp") };
    }

    static string Copy(Type kit)
    {
        return FrontEnd.CopyName(kit);
    }

    static object Call(Type kit, string name, Type[] signature, params object[] arguments)
    {
        MethodInfo method = kit.GetMethod(name, signature);
        if (method == null)
            throw new ArgumentException(Copy(kit) + " has no " + name + " of that signature");
        try {
            return method.Invoke(null, arguments);
        } catch (TargetInvocationException e) {
            ExceptionDispatchInfo.Capture(e.InnerException).Throw();
            throw;
        }
    }

    static GUISkin s_Skin;

    // A skin holding every style the kit names.
    public static GUISkin KitSkin()
    {
        if (s_Skin == null) {
            string[] names = { "kit slider", "kit thumb", "kit row label", "kit clear button", "kit text field",
                "kit page dot" };
            GUIStyle[] styles = new GUIStyle[names.Length];
            for (int i = 0; i < names.Length; ++i)
                styles[i] = new GUIStyle { name = names[i] };
            s_Skin = GUITestSupport.NewSkin(styles);
        }
        return s_Skin;
    }

    static List<GUIDraw> Repaint(Action body)
    {
        FrontEndTestHooks.StartRecording();
        FrontEnd.GUIPass(FrontEnd.PointerEvent(EventType.Repaint, 0f, 0f), KitSkin(), Color.white, body);
        return FrontEnd.TakeDraws();
    }

    static readonly Type[] SwitchCore = { typeof(Rect), typeof(float), typeof(GUIStyle), typeof(GUIStyle) };

    // Values before a pass in which the pointer went up, and after it.
    public static void TheSwitchSettlesWhenThePointerGoesUp()
    {
        FrontEndTestHooks.ClearScene();
        float[] before = { 0.5f, 0.51f, 0f, 1f, 0.2f };
        float[] released = { 0f, 1f, 0f, 1f, 0f };
        foreach (Type kit in Kits()) {
            for (int row = 0; row < before.Length; ++row) {
                float result = -1f;
                Action draw = () => result = (float)Call(kit, "Switch", SwitchCore, new Rect(0f, 0f, 121f, 41f),
                    before[row], new GUIStyle(), new GUIStyle());
                Repaint(draw);
                Expect.Same(before[row], result, Copy(kit) + ": " + before[row] + " while held");
                FrontEndTestHooks.SetMouse(400f, 300f, true);
                FrontEnd.Frame();
                FrontEndTestHooks.SetMouse(400f, 300f, false);
                Repaint(draw);
                Expect.Same(released[row], result, Copy(kit) + ": " + before[row] + " on a release anywhere");
                FrontEnd.Frame();
            }
        }
    }

    public static void RowsPlaceTheirLabelsAndControls()
    {
        FrontEndTestHooks.ClearScene();
        Type[] labelledSwitch = { typeof(Rect), typeof(float), typeof(string), typeof(GUIStyle), typeof(GUIStyle),
            typeof(GUIStyle), typeof(float) };
        Type[] labelledSlider = { typeof(Rect), typeof(float), typeof(float), typeof(float), typeof(float),
            typeof(string) };
        foreach (Type kit in Kits()) {
            GUIStyle label = new GUIStyle();
            List<GUIDraw> draws = Repaint(() => Call(kit, "LabelledSwitch", labelledSwitch,
                new Rect(10f, 20f, 100f, 30f), 1f, "Switch", new GUIStyle(), new GUIStyle(), label, 2f));
            Expect.Same(new Rect(10f, 20f, 100f - 242f + 6f, 30f), draws[0].position, Copy(kit) + ": switch label");
            Expect.True(draws[0].style == FrontEnd.StyleRecord(label), Copy(kit) + ": in the label style");
            Expect.Same(new Rect(110f - 242f, 20f, 242f, 82f), draws[1].position,
                Copy(kit) + ": the switch at the row's end, its own height");
            draws = Repaint(() => Call(kit, "LabelledSlider", labelledSlider, new Rect(10f, 20f, 440f, 42f), 150f,
                0.5f, 0f, 1f, "Slider"));
            Expect.Same(new Rect(10f, 20f, 153f, 42f), draws[0].position, Copy(kit) + ": slider label");
            Expect.True(draws[0].style == FrontEnd.StyleRecord(KitSkin().FindStyleByName("kit row label")),
                Copy(kit) + ": the named label style");
            Expect.Same(new Rect(160f, 20f, 290f, 42f), draws[1].position, Copy(kit) + ": slider track");
        }
        // The script-language copy takes the label of row 3 as any value
        // that converts to text.
        Type[] row3 = { typeof(Rect), typeof(float), typeof(float), typeof(object) };
        Expect.Throws<InvalidCastException>(() => Repaint(() => Call(Kits()[0], "LabelledSlider", row3,
            new Rect(0f, 0f, 100f, 20f), 50f, 0.5f, 3)), "a number is no text");
    }

    public static void AutomaticNamesKeepPositionsApart()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type kit in Kits()) {
            Func<Rect, string> name = r => (string)Call(kit, "ControlName", new Type[] { typeof(Rect) }, r);
            Expect.True(name(new Rect(1f, 23f, 5f, 5f)) != name(new Rect(12f, 3f, 5f, 5f)),
                Copy(kit) + ": (1, 23) and (12, 3) differ");
            Expect.Equal(name(new Rect(4f, 5f, 10f, 10f)), name(new Rect(4f, 5f, 99f, 20f)),
                Copy(kit) + ": one position, one name");
        }
    }

    // A click on the clear button (drawn before and after the field) empties
    // the text, also an empty one.
    public static void TheClearButtonEmptiesTheField()
    {
        FrontEndTestHooks.ClearScene();
        Type[] textField = { typeof(Rect), typeof(string) };
        string[] texts = { "hello", "" };
        foreach (Type kit in Kits()) {
            foreach (string name in new string[] { "TextField", "PasswordField" }) {
                foreach (string start in texts) {
                    string text = start;
                    Action draw = () => text = (string)Call(kit, name, textField, new Rect(0f, 0f, 200f, 42f), text);
                    List<GUIDraw> draws = Repaint(draw);
                    Expect.Same(new Rect(171f, 12f, 19f, 19f), draws[0].position, Copy(kit) + ": clear button");
                    Expect.Same(new Rect(171f, 12f, 19f, 19f), draws[draws.Count - 1].position,
                        Copy(kit) + ": clear button again after the field");
                    FrontEnd.GUIPass(FrontEnd.PointerEvent(EventType.PointerDown, 180f, 20f), KitSkin(), Color.white,
                        draw);
                    FrontEnd.GUIPass(FrontEnd.PointerEvent(EventType.PointerUp, 180f, 20f), KitSkin(), Color.white,
                        draw);
                    Expect.Equal("", text, Copy(kit) + ": " + name + " cleared from '" + start + "'");
                }
            }
        }
    }

    static readonly Type[] DotsByStates = { typeof(float), typeof(float), typeof(int[]), typeof(int) };
    static readonly Type[] DotsByCount = { typeof(float), typeof(float), typeof(int), typeof(int) };

    // Dots as "o" on, "." off, "x" disabled, left to right.
    static string Dots(List<GUIDraw> draws)
    {
        string dots = "";
        foreach (GUIDraw draw in draws)
            dots += !draw.enabled ? "x" : draw.on ? "o" : ".";
        return dots;
    }

    public static void PageDotsShowTheCurrentAndUnavailablePages()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type kit in Kits()) {
            string copy = Copy(kit);
            Expect.Equal("", Dots(Repaint(() => Call(kit, "PageDots", DotsByCount, 0f, 0f, 0, 0))), copy + ": none");
            Expect.Equal("...", Dots(Repaint(() => Call(kit, "PageDots", DotsByCount, 0f, 0f, 3, 5))),
                copy + ": current outside the row");
            List<GUIDraw> draws = Repaint(() => Call(kit, "PageDots", DotsByCount, 100f, 50f, 3, 1));
            Expect.Equal(".o.", Dots(draws), copy + ": three dots, the middle on");
            Expect.Same(new Rect(80.5f, 43.5f, 13f, 13f), draws[0].position, copy + ": first dot");
            bool enabledAfter = false;
            draws = Repaint(() => {
                Call(kit, "PageDots", DotsByStates, 0f, 0f, new int[] { 0, -1, 0 }, 0);
                enabledAfter = GUI.GetEnabled();
            });
            Expect.Equal("ox.", Dots(draws), copy + ": the unavailable dot disabled");
            Expect.True(enabledAfter, copy + ": enabled after the row");
            Expect.Equal(".o.", Dots(Repaint(() => Call(kit, "PageDots", DotsByStates, 0f, 0f,
                new int[] { 0, -1, 0 }, 1))), copy + ": the current dot on, not disabled");
        }
    }
}
