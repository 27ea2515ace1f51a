using System;
using System.Reflection;
using VeltoEngine;

// The GUI class: the skin, the shared state and its reset, texture fitting
// and the clicks of buttons, run in passes framed as the engine frames them.
public static class GUIControlTests
{
    private static readonly Rect s_Button = new Rect(60f, 180f, 120f, 40f);

    private static object CallPrivate(string method, params object[] arguments)
    {
        MethodInfo info = typeof(GUIUtility).GetMethod(method, BindingFlags.NonPublic | BindingFlags.Static);
        return info.Invoke(null, arguments);
    }

    private static Event PointerEvent(EventType type, float x, float y)
    {
        return GUITestSupport.PointerEvent(type, x, y);
    }

    // One pass over the in-game windows' list with the event; the body runs
    // inside it.
    private static T Pass<T>(Event evt, Func<T> body)
    {
        IDList list = GUIUtility.GetInGameWindowsIDList();
        CallPrivate("BeginGUI", evt, 0, 0, false, list);
        try
        {
            return body();
        }
        finally
        {
            CallPrivate("EndGUI", false, false, list);
        }
    }

    private static GUISkin s_Skin;

    internal static GUISkin Skin()
    {
        if (s_Skin == null)
        {
            Application.RegisterLogCallback((c, s, t) => { });
            s_Skin = new GUISkin();
            Application.RegisterLogCallback(null);
        }
        return s_Skin;
    }

    private static bool Button(Event evt)
    {
        return Pass(evt, () =>
        {
            GUI.SetCurrentSkin(Skin());
            return GUI.DrawButton(s_Button, "Tap");
        });
    }

    public static void AButtonClicksOnlyForAPressAndAReleaseInside()
    {
        var cases = new[] {
            new { what = "press and release inside", down = new Vector2(100f, 200f), up = new Vector2(104f, 198f), click = true },
            new { what = "released outside", down = new Vector2(100f, 200f), up = new Vector2(300f, 300f), click = false },
            new { what = "pressed outside", down = new Vector2(10f, 10f), up = new Vector2(100f, 200f), click = false },
            new { what = "on the far edge", down = new Vector2(100f, 200f), up = new Vector2(180f, 200f), click = false },
        };
        foreach (var c in cases)
        {
            GUIUtility.mouseCaptureControl = 0;
            Expect.True(!Button(PointerEvent(EventType.PointerDown, c.down.x, c.down.y)), c.what + ": no click on press");
            Expect.True(!Button(PointerEvent(EventType.PointerDrag, 300f, 300f)), c.what + ": no click on drag");
            Expect.Equal(c.click, Button(PointerEvent(EventType.PointerUp, c.up.x, c.up.y)), c.what);
            Expect.Equal(0, GUIUtility.mouseCaptureControl, c.what + ": capture released");
        }
    }

    public static void ADisabledButtonTakesNoPress()
    {
        GUIUtility.mouseCaptureControl = 0;
        bool clicked = Pass(PointerEvent(EventType.PointerDown, 100f, 200f), () =>
        {
            GUI.SetCurrentSkin(Skin());
            GUI.SetEnabled(false);
            return GUI.DrawButton(s_Button, "Tap");
        });
        Expect.True(!clicked, "no click");
        Expect.Equal(0, GUIUtility.mouseCaptureControl, "no capture while disabled");
    }

    public static void ANullSkinSelectsTheBuiltInOne()
    {
        GUISkin skin = Pass(new Event(), () =>
        {
            GUI.SetCurrentSkin(Skin());
            GUI.SetCurrentSkin(null);
            return GUI.GetCurrentSkin();
        });
        // The test host has no built-in resources: the built-in skin is none.
        Expect.True(skin == null, "the built-in skin of the pass");
        Expect.True(CallPrivate("LoadBuiltinSkin", 1) == null, "indices without a skin");
    }

    public static void EveryPassStartsWithWhiteColoursAndTheGUIEnabled()
    {
        Pass(new Event(), () =>
        {
            GUI.SetColor(Color.red);
            GUI.SetBackgroundColor(new Color(0f, 1f, 0f, 1f));
            GUI.SetContentColor(new Color(0f, 0f, 1f, 0.5f));
            GUI.SetEnabled(false);
            GUI.SetTooltip("set");
            return 0;
        });
        Pass(new Event(), () =>
        {
            Expect.Equal(Color.white, GUI.GetColor(), "colour");
            Expect.Equal(Color.white, GUI.GetBackgroundColor(), "background colour");
            Expect.Equal(Color.white, GUI.GetContentColor(), "content colour");
            Expect.True(GUI.GetEnabled(), "enabled");
            Expect.Equal("", GUI.GetTooltip(), "no tooltip");
            return 0;
        });
    }

    public static void SkinAccessOutsideAPassThrows()
    {
        string raised = "nothing";
        try
        {
            GUI.GetCurrentSkin();
        }
        catch (ArgumentException)
        {
            raised = "ArgumentException";
        }
        Expect.Equal("ArgumentException", raised, "needs a pass");
    }

    public static void TexturesAreFittedByScaleMode()
    {
        Rect position = new Rect(10f, 20f, 200f, 100f);
        var cases = new[] {
            new { mode = TextureFit.Stretch, screen = position, source = new Rect(0f, 0f, 1f, 1f) },
            new { mode = TextureFit.FitInside, screen = new Rect(60f, 20f, 100f, 100f), source = new Rect(0f, 0f, 1f, 1f) },
            new { mode = TextureFit.CropToFill, screen = position, source = new Rect(0f, 0.25f, 1f, 0.5f) },
        };
        MethodInfo fit = typeof(GUI).GetMethod("FitTexture", BindingFlags.NonPublic | BindingFlags.Static);
        foreach (var c in cases)
        {
            object[] arguments = { position, c.mode, 1f, null, null };
            Expect.True((bool)fit.Invoke(null, arguments), c.mode + ": drawn");
            Expect.Equal(c.screen, arguments[3], c.mode + ": screen");
            Expect.Equal(c.source, arguments[4], c.mode + ": source");
        }
        object[] unknown = { position, (TextureFit)7, 1f, null, null };
        Expect.True(!(bool)fit.Invoke(null, unknown), "an unknown mode draws nothing");
    }
}
