using VeltoEngine;

// Pages that show the controls of a GUI skin: buttons, toggles, labels and
// text fields; switches and sliders; a draggable window with a scroll view; a
// window with a close button; rows whose widths swing; a cross-fading
// slideshow with a toolbar; two link buttons. A previous and a next button
// step through the pages under a row of dots, and strips mask the screen
// outside the 480 x 320 design area. Page contents turn with angle about the
// screen centre; the frame stays upright.
#if VELTO_SCRIPT_LANGUAGE
public class SkinShowcaseScreen : MonoBehaviour
#else
public class SkinShowcaseScreenCSharp : MonoBehaviour
#endif
{
    // ---- Texts ----
    public const string PreviousCaption = "Back";
    public const string NextCaption = FrontEndNames.NextCaption;
    public const string FocusCaption = "Focus";
    public const string FocusTarget = "focus target";
    public const string PlainCaption = "Button";
    public const string TallCaption = "Tall button";
    public const string FirstToggleCaption = "Toggle";
    public const string SecondToggleCaption = "Styled toggle";
    public const string PlainLabel = "A plain label";
    public const string SwitchCaption = "Switch";
    public const string SliderCaption = "Slider";
    public const string BoxCaption = "A box";
    public const string WindowTitle = "Window";
    public const string ShowWindowCaption = "Show the window";
    public const string ScrollBoxCaption = "Scrolled box";
    public const string PopupTitle = "Popup";
    public const string ShowPopupCaption = "Show the popup";
    public const string ClosePopupCaption = "Close";
    public const string FirstLinkCaption = "Velto";
    public const string FirstAddress = "https://velto.example/";
    public const string SecondLinkCaption = "Skins";
    public const string SecondAddress = "https://velto.example/skins";

    // ---- Style names ----
    public const string NavigationButtonStyle = FrontEndNames.ButtonStyle;
    public const string TallButtonStyle = "showcase tall button";
    public const string SecondToggleStyle = "showcase toggle";
    public const string SwitchTrackStyle = "showcase switch";
    public const string FirstThumbStyle = "showcase thumb one";
    public const string SecondThumbStyle = "showcase thumb two";
    public const string PopupWindowStyle = FrontEndNames.WindowStyle;

    public GUISkin skin;
    public GUIStyle titleStyle;
    public Texture picture;
    public Texture2D fillTexture;
#if VELTO_SCRIPT_LANGUAGE
    public Texture2D[] slides;
    public Vector2[] pageOrigins;
    public string[] pageTitles;
#else
    public Texture2D[] slides = new Texture2D[0];
    public Vector2[] pageOrigins = new Vector2[0];
    public string[] pageTitles = new string[0];
#endif
    public string fieldText = "Some text";
    public string passwordText = "secret";
    public string[] toolbarLabels = { "One", "Two", "Three" };
    public Color fillColor = new Color(0.1f, 0.1f, 0.1f, 1f);
    public Matrix4x4 pageMatrix = Matrix4x4.identity;
    public Matrix4x4 frameMatrix = Matrix4x4.identity;
    public float angle = 0f;
    public float lastAngle = 0f;
    public int lastScreenWidth = 0;
    public int page = 0;
    public bool toggleA = true;
    public bool toggleB = true;
    public float plainSlider2 = 0.5f;
    public float plainSlider1 = 0.3f;
    public float rowSliderValue = 0.35f;
    public float switchA = 1f;
    public float switchB = 0f;
    public Vector2 scrollPosition = new Vector2(0f, 0f);
    public Rect windowRect = new Rect(-5f, -113f, 240f, 220f);
    public Rect homeWindowRect;
    public bool windowOpen = true;
    public bool popupOpen = true;
    public float smallSlider = 0.333f;
    public int toolbarIndex = 0;
    public float slideStart = 0f;
    public Vector2 origin = new Vector2(0f, 0f);
    // Whether the screen's controls take input in this GUI pass: not while
    // the pause window is open.
    bool live = true;

    void Start()
    {
        pageOrigins = new Vector2[pageTitles.Length];
        RefreshMatrices();
        homeWindowRect = windowRect;
        if (!fillTexture) {
            fillTexture = new Texture2D(1, 1);
            Color[] pixels = fillTexture.GetPixels();
            for (int i = 0; i < pixels.Length; ++i)
                pixels[i] = fillColor;
            fillTexture.SetPixels(pixels);
            fillTexture.Apply();
        }
    }

    void Update()
    {
        if (angle != lastAngle || lastScreenWidth != Screen.width)
            RefreshMatrices();
    }

    public void RefreshMatrices()
    {
        lastScreenWidth = Screen.width;
        lastAngle = angle;
        Vector3 centre = new Vector3(Mathf.Round(Screen.width * 0.5f), Mathf.Round(Screen.height * 0.5f), 0f);
        frameMatrix.SetTRS(centre, Quaternion.identity, Vector3.one);
        Quaternion rotation = Quaternion.identity;
        rotation.eulerAngles = new Vector3(0f, 0f, angle);
        pageMatrix.SetTRS(centre, rotation, Vector3.one);
    }

    public void OnPageChanged()
    {
        if (page == 3)
            windowRect = HomeWindow();
        else if (page == 6)
            slideStart = Time.time;
    }

    Rect HomeWindow()
    {
        return new Rect(origin.x + homeWindowRect.x, origin.y + homeWindowRect.y, homeWindowRect.width,
            homeWindowRect.height);
    }

    static GUIStyle Named(string name)
    {
        return GUI.GetCurrentSkin().FindStyleByName(name);
    }

    void OnGUI()
    {
        GUI.SetCurrentSkin(skin);
        // Behind an open pause window every control of the screen is
        // disabled: no page turns, no value changes.
        live = !GamePause.IsOpen();
        GUI.SetEnabled(live);
        GUI.SetMatrix(pageMatrix);
        origin = new Vector2(0f, 0f);
        Color color = GUI.GetColor();
        origin = pageOrigins[page];
        DrawPage();
        GUI.SetColor(new Color(color.r, color.g, color.b, 1f));
        GUI.SetMatrix(frameMatrix);
        DrawFrame();
        GUI.SetEnabled(true);
    }

    void DrawFrame()
    {
        GUI.DrawBox(new Rect(-300f, -420f, 600f, 305f), GUIContent.none);
        GUI.DrawBox(new Rect(-300f, 110f, 600f, 320f), GUIContent.none);
        string title = page < pageTitles.Length ? pageTitles[page] : "";
        GUI.DrawLabel(new Rect(origin.x - 220f, origin.y - 160f, 440f, 42f), title, titleStyle);
        if (page <= 0)
            GUI.SetEnabled(false);
        if (GUI.DrawButton(new Rect(-220f, 123f, 60f, 28f), PreviousCaption, Named(NavigationButtonStyle))) {
            page -= 1;
            OnPageChanged();
        }
        GUI.SetEnabled(live);
        if (page >= pageTitles.Length - 1)
            GUI.SetEnabled(false);
        if (GUI.DrawButton(new Rect(160f, 123f, 60f, 28f), NextCaption, Named(NavigationButtonStyle))) {
            page += 1;
            OnPageChanged();
        }
        GUI.SetEnabled(live);
        GuiKit.PageDots(0f, 138f, pageOrigins.Length, page);
        int width = Screen.width;
        if (width == 480)
            return;
        float w = width;
        float h = Screen.height;
        GUI.DrawTextureInRect(new Rect(-w / 2f, -h / 2f, w, h / 2f - 160f), fillTexture);
        GUI.DrawTextureInRect(new Rect(-w / 2f, 160f, w, h / 2f - 160f), fillTexture);
        GUI.DrawTextureInRect(new Rect(-w / 2f, -160f, w / 2f - 240f, 320f), fillTexture);
        GUI.DrawTextureInRect(new Rect(240f, -160f, w / 2f - 240f, 320f), fillTexture);
    }

    void DrawPage()
    {
        float ox = origin.x;
        float oy = origin.y;
        switch (page) {
        case 0:
            // Without a picture the page stays empty; the frame is still drawn.
            if (picture)
                GUI.DrawTextureInRect(new Rect(ox - picture.width / 2f, oy - picture.height / 2f, picture.width,
                    picture.height), picture);
            break;
        case 1:
            if (GUI.DrawButton(new Rect(ox - 220f, oy - 98f, 140f, 28f), FocusCaption, Named(NavigationButtonStyle)))
                GUI.FocusNamedControl(FocusTarget);
            GUI.SetNameOfNextControl(FocusTarget);
            GUI.DrawButton(new Rect(ox - 70f, oy - 98f, 140f, 40f), PlainCaption);
            GUI.DrawButton(new Rect(ox + 80f, oy - 98f, 140f, 52f), TallCaption, Named(TallButtonStyle));
            toggleA = GUI.DrawToggle(new Rect(ox - 220f, oy - 40f, 140f, 26f), toggleA, FirstToggleCaption);
            toggleB = GUI.DrawToggle(new Rect(ox - 70f, oy - 40f, 170f, 26f), toggleB, SecondToggleCaption,
                Named(SecondToggleStyle));
            GUI.DrawLabel(new Rect(ox - 220f, oy + 2f, 215f, 42f), PlainLabel);
            GUI.DrawLabel(new Rect(ox + 5f, oy + 2f, 215f, 42f), GuiKit.RowLabelStyle, Named(GuiKit.RowLabelStyle));
            fieldText = GuiKit.TextField(new Rect(ox - 220f, oy + 52f, 215f, 42f), fieldText);
            passwordText = GuiKit.PasswordField(new Rect(ox + 5f, oy + 52f, 215f, 42f), passwordText);
            break;
        case 2:
            switchA = Switch(new Rect(ox - 220f, oy - 98f, 215f, 42f), switchA);
            switchB = Switch(new Rect(ox + 5f, oy - 98f, 215f, 42f), switchB);
            rowSliderValue = SliderRow(new Rect(ox - 220f, oy - 48f, 440f, 42f));
            plainSlider1 = GUI.DrawHorizontalSlider(new Rect(ox - 220f, oy + 2f, 440f, 42f), plainSlider1, 0f, 1f,
                Named(GuiKit.SliderTrackStyle), Named(FirstThumbStyle));
            plainSlider2 = GUI.DrawHorizontalSlider(new Rect(ox - 220f, oy + 52f, 440f, 42f), plainSlider2, 0f, 1f,
                Named(GuiKit.SliderTrackStyle), Named(SecondThumbStyle));
            break;
        case 3:
            GUI.DrawBox(new Rect(ox - 220f, oy - 98f, 215f, 190f), BoxCaption);
            if (windowOpen) {
                windowRect = GUI.DrawWindow(0, windowRect, DrawWindowContents, WindowTitle);
            } else if (GUI.DrawButton(new Rect(ox + 35f, oy - 20f, 170f, 42f), ShowWindowCaption)) {
                windowRect = HomeWindow();
                windowOpen = true;
            }
            break;
        case 4:
            if (popupOpen)
                GUI.DrawWindow(1, new Rect(ox - 190f, oy - 78f, 400f, 156f), DrawPopupContents, PopupTitle,
                    Named(PopupWindowStyle));
            else if (GUI.DrawButton(new Rect(ox - 85f, oy - 20f, 170f, 42f), ShowPopupCaption))
                popupOpen = true;
            break;
        case 5:
            plainSlider2 = GUI.DrawHorizontalSlider(SwingingRow(0, oy - 98f), plainSlider2, 0f, 1f,
                Named(GuiKit.SliderTrackStyle), Named(SecondThumbStyle));
            switchA = Switch(SwingingRow(1, oy - 48f), switchA);
            GUI.DrawButton(SwingingRow(2, oy + 2f), PlainCaption);
            passwordText = GuiKit.PasswordField(SwingingRow(3, oy + 52f), passwordText);
            break;
        case 6:
            DrawSlideshow();
            toolbarIndex = GUI.DrawToolbar(new Rect(ox - 220f, oy - 98f, 440f, 40f), toolbarIndex, toolbarLabels);
            rowSliderValue = SliderRow(new Rect(ox - 220f, oy - 48f, 440f, 42f));
            toggleA = GUI.DrawToggle(new Rect(ox - 220f, oy + 10f, 140f, 26f), toggleA, FirstToggleCaption);
            toggleB = GUI.DrawToggle(new Rect(ox - 75f, oy + 10f, 170f, 26f), toggleB, SecondToggleCaption,
                Named(SecondToggleStyle));
            smallSlider = GUI.DrawHorizontalSlider(new Rect(ox + 97f, oy + 14f, 120f, 26f), smallSlider, 0f, 1f);
            fieldText = GuiKit.TextField(new Rect(ox - 220f, oy + 52f, 215f, 42f), fieldText);
            passwordText = GuiKit.PasswordField(new Rect(ox + 5f, oy + 52f, 215f, 42f), passwordText);
            break;
        case 7:
            if (GUI.DrawButton(new Rect(ox - 220f, oy + 52f, 215f, 42f), FirstLinkCaption))
                Application.OpenURL(FirstAddress);
            GUI.SetBackgroundColor(new Color(1f, 0.921568632f, 0.0156862754f, 1f));
            if (GUI.DrawButton(new Rect(ox + 5f, oy + 52f, 215f, 42f), SecondLinkCaption))
                Application.OpenURL(SecondAddress);
            GUI.SetBackgroundColor(new Color(1f, 1f, 1f, 1f));
            break;
        }
    }

    float Switch(Rect rect, float value)
    {
        return GuiKit.LabelledSwitch(rect, value, SwitchCaption, Named(SwitchTrackStyle),
            Named(GuiKit.SliderThumbStyle), Named(GuiKit.RowLabelStyle), 1f);
    }

    float SliderRow(Rect rect)
    {
        return GuiKit.LabelledSlider(rect, 150f, rowSliderValue, 0f, 1f, SliderCaption,
            Named(GuiKit.SliderTrackStyle), Named(GuiKit.SliderThumbStyle), Named(GuiKit.RowLabelStyle), 1f);
    }

    // Row k of page 5: 42 high from x = ox - 220, 340 - 100 sin(t + k / 4)
    // wide on the real time t.
    Rect SwingingRow(int k, float y)
    {
        float width = 340f - 100f * Mathf.Sin(Time.realtimeSinceStartup + k * 0.25f);
        return new Rect(origin.x - 220f, y, width, 42f);
    }

    // Each slide for 5 s of game time, fading in over the first half and out
    // over the second. Without slides there is nothing to show, and the rest
    // of the page and the frame are still drawn.
    void DrawSlideshow()
    {
        float e = Time.time - slideStart;
        int n = slides.Length;
        if (n == 0)
            return;
        float p = Mathf.Wrap(e * 0.2f, n) - 0.5f;
        Color c = GUI.GetColor();
        GUI.SetColor(new Color(c.r, c.g, c.b, Mathf.TriangleWave(e * 0.4f, 1f)));
        int i = (int)Mathf.Clamp(Mathf.Round(p), 0f, n);
        PageDrawing.Draw(new Rect(origin.x - 256f, origin.y - 256f, 512f, 512f), slides[i]);
        GUI.SetColor(new Color(c.r, c.g, c.b, 1f));
    }

    public void DrawWindowContents(int windowID)
    {
        if (GUI.DrawButton(new Rect(197f, 24f, 30f, 30f), "", Named(GuiKit.ClearButtonStyle)))
            windowOpen = false;
        scrollPosition = GUI.BeginScrollArea(new Rect(25f, 55f, 195f, 140f), scrollPosition,
            new Rect(0f, 0f, 350f, 300f));
        GUI.DrawBox(new Rect(20f, 100f, 300f, 100f), ScrollBoxCaption);
        GUI.EndScrollArea();
        GUI.DragWindowArea();
    }

    public void DrawPopupContents(int windowID)
    {
        if (GUI.DrawButton(new Rect(140f, 96f, 120f, 42f), ClosePopupCaption))
            popupOpen = false;
    }
}
