using System;
using System.Collections.Generic;
using VeltoEngine;

// The skin showcase screen, both copies: its frame (navigation, dots,
// letterbox, matrices), the page rectangles, the windows, the slideshow, the
// links, and missing pictures or slides leaving the frame drawn.
public static class SkinShowcaseTests
{
    static GUISkin s_Skin;

    static GUISkin ShowcaseSkin()
    {
        if (s_Skin == null) {
            string[] names = { "kit slider", "kit thumb", "kit row label", "kit clear button", "kit text field",
                "kit page dot", "menu button", "menu window", "showcase tall button", "showcase toggle",
                "showcase switch", "showcase thumb one", "showcase thumb two" };
            GUIStyle[] styles = new GUIStyle[names.Length];
            for (int i = 0; i < names.Length; ++i)
                styles[i] = new GUIStyle { name = names[i] };
            s_Skin = GUITestSupport.NewSkin(styles);
        }
        return s_Skin;
    }

    static Texture2D[] NewTextures(int count)
    {
        Texture2D[] textures = new Texture2D[count];
        for (int i = 0; i < count; ++i)
            textures[i] = new Texture2D(64, 64);
        return textures;
    }

    static ScriptUnderTest NewScreen(Type type, int titles)
    {
        FrontEnd.NoInput();
        GameObject holder = FrontEndTestHooks.NewGameObject("Showcase");
        ScriptUnderTest screen = new ScriptUnderTest((MonoBehaviour)holder.AddComponent(type));
        screen.Set("skin", ShowcaseSkin());
        screen.Set("titleStyle", new GUIStyle());
        string[] pageTitles = new string[titles];
        for (int i = 0; i < titles; ++i)
            pageTitles[i] = "Page " + i;
        screen.Set("pageTitles", pageTitles);
        screen.Set("picture", new Texture2D(100, 80));
        screen.Set("slides", NewTextures(3));
        FrontEnd.Frame();
        return screen;
    }

    static List<GUIDraw> Pass(ScriptUnderTest screen, EventType type, float x, float y)
    {
        FrontEndTestHooks.StartRecording();
        FrontEnd.GUIPass(FrontEnd.PointerEvent(type, x, y), ShowcaseSkin(), Color.white, screen.behaviour);
        return FrontEnd.TakeDraws();
    }

    static List<GUIDraw> Repaint(ScriptUnderTest screen)
    {
        return Pass(screen, EventType.Repaint, 0f, 0f);
    }

    // A click at a point of frame space (the screen centre is its origin).
    static void ClickFrame(ScriptUnderTest screen, float x, float y)
    {
        Pass(screen, EventType.PointerDown, x + 240f, y + 160f);
        Pass(screen, EventType.PointerUp, x + 240f, y + 160f);
    }

    static GUIDraw Find(List<GUIDraw> draws, string text)
    {
        return draws.Find(d => d.text == text);
    }

    static string Copy(Type type)
    {
        return FrontEnd.CopyName(type);
    }

    static Type[] Screens()
    {
        return FrontEnd.Copies("SkinShowcaseScreen", true);
    }

    public static void TheButtonsStepThroughThePagesUnderTheDots()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in Screens()) {
            ScriptUnderTest screen = NewScreen(type, 3);
            int[] pages = { 0, 1, 2 };
            foreach (int page in pages) {
                List<GUIDraw> draws = Repaint(screen);
                string what = Copy(type) + ": page " + page;
                Expect.Equal(page > 0, Find(draws, "Back").enabled, what + ": previous enabled");
                Expect.Equal(page < 2, Find(draws, "Next").enabled, what + ": next enabled");
                Expect.Equal("Page " + page, draws.Find(d => d.position == new Rect(-220f, -160f, 440f, 42f)).text,
                    what + ": title");
                List<GUIDraw> dots = draws.FindAll(d => d.position.y == 131.5f);
                Expect.Equal(3, dots.Count, what + ": three dots");
                if (dots.Count == 3)
                    Expect.True(dots[page].on, what + ": the current dot on");
                ClickFrame(screen, 190f, 137f);
            }
            Expect.Equal(2, screen.Get<int>("page"), Copy(type) + ": the next button stops at the last page");
            ClickFrame(screen, -190f, 137f);
            Expect.Equal(1, screen.Get<int>("page"), Copy(type) + ": back one page");
        }
    }

    // Controls of each page at their rectangles, under the page matrix.
    public static void PagesPlaceTheirControls()
    {
        FrontEndTestHooks.ClearScene();
        object[][] cases = {
            new object[] { 1, "Focus", new Rect(-220f, -98f, 140f, 28f) },
            new object[] { 1, "Button", new Rect(-70f, -98f, 140f, 40f) },
            new object[] { 1, "Tall button", new Rect(80f, -98f, 140f, 52f) },
            new object[] { 1, "Styled toggle", new Rect(-70f, -40f, 170f, 26f) },
            new object[] { 1, "kit row label", new Rect(5f, 2f, 215f, 42f) },
            new object[] { 2, "Switch", new Rect(-220f, -98f, 97f, 42f) },
            new object[] { 2, "Slider", new Rect(-220f, -48f, 153f, 42f) },
            new object[] { 3, "A box", new Rect(-220f, -98f, 215f, 190f) },
            new object[] { 6, "Toggle", new Rect(-220f, 10f, 140f, 26f) },
            new object[] { 6, "Styled toggle", new Rect(-75f, 10f, 170f, 26f) },
            new object[] { 7, "Velto", new Rect(-220f, 52f, 215f, 42f) },
            new object[] { 7, "Skins", new Rect(5f, 52f, 215f, 42f) },
        };
        foreach (Type type in Screens()) {
            ScriptUnderTest screen = NewScreen(type, 8);
            Matrix4x4 pageMatrix = screen.Get<Matrix4x4>("pageMatrix");
            foreach (object[] row in cases) {
                string what = Copy(type) + ": page " + row[0] + " " + row[1];
                screen.Set("page", (int)row[0]);
                GUIDraw draw = Find(Repaint(screen), (string)row[1]);
                Expect.True(draw != null, what + " drawn");
                if (draw == null)
                    continue;
                Expect.Same((Rect)row[2], draw.position, what + ": rectangle");
                Expect.Same(pageMatrix, draw.matrix, what + ": in page space");
            }
            screen.Set("page", 0);
            List<GUIDraw> draws = Repaint(screen);
            Expect.Same(new Rect(-50f, -40f, 100f, 80f), draws[0].position, Copy(type) + ": the picture centred");
        }
    }

    public static void WindowsCloseReopenAndGoHome()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in Screens()) {
            string copy = Copy(type);
            ScriptUnderTest screen = NewScreen(type, 8);
            Rect home = new Rect(-5f, -113f, 240f, 220f);
            Expect.Same(home, screen.Get<Rect>("homeWindowRect"), copy + ": home of the first window");
            screen.Set("page", 2);
            screen.Set("windowRect", new Rect(40f, 10f, 240f, 220f));
            ClickFrame(screen, 190f, 137f);
            Expect.Equal(3, screen.Get<int>("page"), copy + ": on page 3");
            Expect.Same(home, screen.Get<Rect>("windowRect"), copy + ": entering page 3 puts the window home");
            screen.Set("windowOpen", false);
            GUIDraw show = Find(Repaint(screen), "Show the window");
            Expect.True(show != null, copy + ": the show button while closed");
            Expect.True(Find(Repaint(screen), "Window") == null, copy + ": no window while closed");

            screen.Set("page", 5);
            ClickFrame(screen, 190f, 137f);
            Expect.Same(Time.time, screen.Get<float>("slideStart"), copy + ": entering page 6 restarts the show");
        }
    }

    // With three slides: (game time since page 6, slide, alpha).
    public static void TheSlideshowFadesEachSlideInAndOut()
    {
        FrontEndTestHooks.ClearScene();
        float[][] cases = {
            new float[] { 0f, 0f, 0f }, new float[] { 2.5f, 0f, 1f }, new float[] { 5.1f, 1f, 0.04f },
            new float[] { 7.5f, 1f, 1f }, new float[] { 12.5f, 2f, 1f }, new float[] { 15f, 0f, 0f },
        };
        foreach (Type type in Screens()) {
            ScriptUnderTest screen = NewScreen(type, 8);
            Texture2D[] slides = screen.Get<Texture2D[]>("slides");
            screen.Set("page", 6);
            foreach (float[] row in cases) {
                string what = Copy(type) + ": at " + row[0] + " s";
                screen.Set("slideStart", Time.time - row[0]);
                GUIDraw slide = Repaint(screen).Find(d => d.isTexture);
                Expect.True(slide != null, what + ": a slide drawn");
                if (slide == null)
                    continue;
                Expect.Equal(slides[(int)row[1]].GetInstanceID(), slide.image, what + ": slide");
                Expect.Near(row[2], slide.color.a, 2e-3f, what + ": alpha");
                Expect.Same(new Rect(-256f, -256f, 512f, 512f), slide.position, what + ": rectangle");
            }
            float alphaAfter = 0f;
            FrontEnd.GUIPass(FrontEnd.PointerEvent(EventType.Repaint, 0f, 0f), ShowcaseSkin(), Color.white, () => {
                screen.Call("OnGUI");
                alphaAfter = GUI.GetColor().a;
            });
            Expect.Same(1f, alphaAfter, Copy(type) + ": alpha 1 after the pass");
        }
    }

    public static void TheLettersboxMasksOutsideTheDesignArea()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in Screens()) {
            string copy = Copy(type);
            ScriptUnderTest screen = NewScreen(type, 8);
            screen.Set("page", 1);
            Expect.Equal(0, Repaint(screen).FindAll(d => d.isTexture).Count, copy + ": none 480 wide");
            FrontEndTestHooks.SetScreenSize(1024, 768);
            FrontEnd.Frame();
            List<GUIDraw> strips = Repaint(screen).FindAll(d => d.isTexture);
            Rect[] expected = { new Rect(-512f, -384f, 1024f, 224f), new Rect(-512f, 160f, 1024f, 224f),
                new Rect(-512f, -160f, 272f, 320f), new Rect(240f, -160f, 272f, 320f) };
            Expect.Equal(4, strips.Count, copy + ": four strips");
            for (int i = 0; i < strips.Count && i < 4; ++i) {
                Expect.Same(expected[i], strips[i].position, copy + ": strip " + i);
                Expect.Same(512f, strips[i].matrix.m03, copy + ": strip " + i + " about the new centre");
            }
            FrontEndTestHooks.SetScreenSize(480, 320);
            FrontEnd.Frame();
        }
    }

    public static void TheAngleTurnsOnlyThePages()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in Screens()) {
            string copy = Copy(type);
            ScriptUnderTest screen = NewScreen(type, 8);
            screen.Set("angle", 30f);
            FrontEnd.Frame();
            Quaternion turn = Quaternion.identity;
            turn.eulerAngles = new Vector3(0f, 0f, 30f);
            Expect.Same(Matrix4x4.TRS(new Vector3(240f, 160f, 0f), turn, Vector3.one),
                screen.Get<Matrix4x4>("pageMatrix"), copy + ": pages turned");
            Expect.Same(Matrix4x4.TRS(new Vector3(240f, 160f, 0f), Quaternion.identity, Vector3.one),
                screen.Get<Matrix4x4>("frameMatrix"), copy + ": frame upright");
        }
    }

    // Page 5's rows swing between 240 and 440 wide on the real time.
    public static void RowsSwingOnRealTime()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in Screens()) {
            ScriptUnderTest screen = NewScreen(type, 8);
            screen.Set("page", 5);
            List<GUIDraw> draws = Repaint(screen);
            float t = Time.realtimeSinceStartup;
            GUIDraw button = Find(draws, "Button");
            Expect.True(button != null, Copy(type) + ": the row button");
            if (button != null)
                Expect.Near(340f - 100f * Mathf.Sin(t + 0.5f), button.position.width, 1e-3f,
                    Copy(type) + ": row 2's width");
        }
    }

    public static void LinksOpenOurAddressesAndTheBackgroundEndsWhite()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in Screens()) {
            string copy = Copy(type);
            ScriptUnderTest screen = NewScreen(type, 8);
            screen.Set("page", 7);
            Pass(screen, EventType.PointerDown, 240f - 110f, 160f + 73f);
            Pass(screen, EventType.PointerUp, 240f - 110f, 160f + 73f);
            Expect.Equal("https://velto.example/", FrontEndTestHooks.TakeOpenedURL(), copy + ": first link");
            Pass(screen, EventType.PointerDown, 240f + 110f, 160f + 73f);
            Pass(screen, EventType.PointerUp, 240f + 110f, 160f + 73f);
            Expect.Equal("https://velto.example/skins", FrontEndTestHooks.TakeOpenedURL(), copy + ": second link");
            Color background = Color.black;
            FrontEnd.GUIPass(FrontEnd.PointerEvent(EventType.Repaint, 0f, 0f), ShowcaseSkin(), Color.white, () => {
                GUI.SetBackgroundColor(Color.red);
                screen.Call("OnGUI");
                background = GUI.GetBackgroundColor();
            });
            Expect.Same(Color.white, background, copy + ": white after page 7");
        }
    }

    // Without the picture of page 0 or the slides of page 6 the frame is
    // still drawn.
    public static void MissingPicturesLeaveTheFrame()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in Screens()) {
            ScriptUnderTest screen = NewScreen(type, 8);
            screen.Set("picture", null);
            screen.Set("slides", new Texture2D[0]);
            foreach (int page in new int[] { 0, 6 }) {
                screen.Set("page", page);
                Expect.True(Find(Repaint(screen), "Next") != null, Copy(type) + ": navigation on page " + page);
            }
        }
    }
}
