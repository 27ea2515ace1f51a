using System;
using System.Collections.Generic;
using VeltoEngine;

// The four page viewers, both copies: what a GUI pass draws at the Part's
// scroll positions (pages, their alphas and offsets, the dots), how start
// sets up the list and the pivot, the matrix they share with the list, the
// copies' differences, and missing pictures skipped.
public static class PageViewerTests
{
    const int PageWidth = 100;
    const int PageHeight = 200;
    static readonly Color Tint = new Color(0.5f, 0.25f, 1f, 1f);

    sealed class Viewer
    {
        public ScriptUnderTest script;
        public ScriptUnderTest list;
        public Texture2D[] pages;
        public Texture2D[] dots;
    }

    static Texture2D[] NewTextures(int count, int width, int height)
    {
        Texture2D[] textures = new Texture2D[count];
        for (int i = 0; i < count; ++i)
            textures[i] = new Texture2D(width, height);
        return textures;
    }

    static bool IsScriptLanguage(Type type)
    {
        return FrontEnd.CopyName(type) == "Assembly-VeltoScript";
    }

    // The viewer's list copy: a two-axis list for the horizontal and vertical
    // viewers, of the viewer's own module.
    static Type ListTypeFor(Type viewer)
    {
        bool twoAxis = viewer.Name.StartsWith("MenuPageHorizontal") || viewer.Name.StartsWith("MenuPageVertical");
        return FrontEnd.Copies(twoAxis ? "ScrollList2D" : "ScrollList", true)[IsScriptLanguage(viewer) ? 0 : 1];
    }

    // A viewer and its list on one game object, five 100 x 200 pages, 10 x 8
    // dots, started; the list frozen so that the test sets its position.
    static Viewer NewViewer(Type type, int pageCount)
    {
        return NewViewer(type, pageCount, null);
    }

    static Viewer NewViewer(Type type, int pageCount, Action<ScriptUnderTest> configure)
    {
        FrontEnd.NoInput();
        GameObject gameObject = FrontEndTestHooks.NewGameObject("Viewer");
        Viewer v = new Viewer();
        v.list = new ScriptUnderTest((MonoBehaviour)gameObject.AddComponent(ListTypeFor(type)));
        v.list.Set("manualInitialize", true);
        v.script = new ScriptUnderTest((MonoBehaviour)gameObject.AddComponent(type));
        v.pages = NewTextures(pageCount, PageWidth, PageHeight);
        v.dots = NewTextures(2, 10, 8);
        v.script.Set("pages", v.pages);
        v.script.Set("indicators", v.dots);
        if (configure != null)
            configure(v.script);
        FrontEnd.Frame();
        v.list.Set("updateEnabled", false);
        return v;
    }

    static bool Vertical(Viewer v)
    {
        return v.script.behaviour.GetType().Name.StartsWith("MenuPageVertical");
    }

    static void SetPosition(Viewer v, float s)
    {
        if (v.list.HasField("itemSize"))
            v.list.Set("scrollPosition", Vertical(v) ? new Vector2(0f, s) : new Vector2(s, 0f));
        else
            v.list.Set("scrollPosition", s);
    }

    static List<GUIDraw> Draw(Viewer v, Color color)
    {
        FrontEndTestHooks.StartRecording();
        FrontEnd.GUIPass(GUITestSupport.PointerEvent(EventType.Repaint, 0f, 0f), FrontEnd.Skin(), color,
            v.script.behaviour);
        return FrontEnd.TakeDraws();
    }

    // The page draws (before the dots), as "index@offset:alpha" with the
    // offset along the scroll axis from the page rectangle's origin, in
    // hundredths of a page.
    static string PageDraws(Viewer v, List<GUIDraw> draws)
    {
        List<string> found = new List<string>();
        bool vertical = Vertical(v);
        Rect page = v.script.Get<Rect>("pageRect");
        foreach (GUIDraw draw in draws) {
            int index = Array.FindIndex(v.pages, t => t != null && t.GetInstanceID() == draw.image);
            if (index < 0)
                continue;
            float offset = vertical ? (draw.position.y - page.y) * 100f / page.height
                : (draw.position.x - page.x) * 100f / page.width;
            found.Add(index + "@" + Math.Round(offset, 2) + ":" + Math.Round(draw.color.a, 2));
        }
        return string.Join(" ", found.ToArray());
    }

    // The dots as "a" (active) or "." in drawing order.
    static string DotDraws(Viewer v, List<GUIDraw> draws)
    {
        string dots = "";
        foreach (GUIDraw draw in draws) {
            if (v.dots[1] != null && draw.image == v.dots[1].GetInstanceID())
                dots += "a";
            else if (v.dots[0] != null && draw.image == v.dots[0].GetInstanceID())
                dots += ".";
        }
        return dots;
    }

    static Type[] FadingViewers()
    {
        List<Type> types = new List<Type>();
        types.AddRange(FrontEnd.Copies("MenuPage", true));
        types.AddRange(FrontEnd.Copies("MenuPageHorizontal", true));
        types.AddRange(FrontEnd.Copies("MenuPageVertical", true));
        return types.ToArray();
    }

    // Positions, pages drawn ("index@offset:alpha") and dots.
    static readonly object[][] FadeCases = {
        new object[] { 2.0f, "2@0:1", "..a.." },
        new object[] { 2.3f, "2@-30:0.7 3@70:0.3", "..a.." },
        new object[] { 2.5f, "2@-50:0.5 3@50:0.5", "..a.." },
        new object[] { 3.5f, "4@50:0.5 3@-50:0.5", "....a" },
        new object[] { -0.3f, "0@30:0.7", "a...." },
        new object[] { -0.7f, "0@70:0.3", "....." },
    };

    public static void FadingViewersDrawThePageAndItsNeighbour()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in FadingViewers()) {
            Viewer v = NewViewer(type, 5);
            string name = type.Name + " (" + FrontEnd.CopyName(type) + ")";
            foreach (object[] row in FadeCases) {
                float s = (float)row[0];
                SetPosition(v, s);
                List<GUIDraw> draws = Draw(v, Color.white);
                Expect.Equal((string)row[1], PageDraws(v, draws), name + " at " + s + ": pages");
                Expect.Equal((string)row[2], DotDraws(v, draws), name + " at " + s + ": dots");
                Expect.Same(240f, draws[0].matrix.m03, name + ": drawn about the pivot x");
                Expect.Same(160f, draws[0].matrix.m13, name + ": drawn about the pivot y");
            }
        }
    }

    // The script-language copies of MenuPage and MenuPageHorizontal keep the
    // GUI colour's tint; the vertical viewer and the C# copies fade on white.
    public static void TheFadeKeepsTheTintOnlyWhereTheCopySaysSo()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in FadingViewers()) {
            Viewer v = NewViewer(type, 5);
            bool keeps = IsScriptLanguage(type) && !type.Name.StartsWith("MenuPageVertical");
            SetPosition(v, 2.5f);
            List<GUIDraw> draws = Draw(v, Tint);
            Color expected = keeps ? new Color(Tint.r, Tint.g, Tint.b, 0.5f) : new Color(1f, 1f, 1f, 0.5f);
            Expect.Same(expected, draws[0].color, type.Name + " (" + FrontEnd.CopyName(type) + "): fade colour");
        }
    }

    public static void TheCarouselDrawsARowWithGaps()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in FrontEnd.Copies("MenuPageCarousel", true)) {
            Viewer v = NewViewer(type, 6, viewer => viewer.Set("pageSpacing", 10));
            Expect.Same(110f, v.list.Get<float>("itemWidth"), FrontEnd.CopyName(type) + ": item width with the gap");
            SetPosition(v, 4.2f);
            List<GUIDraw> draws = Draw(v, Tint);
            Expect.Equal("3@-132:1 4@-22:1 5@88:1", PageDraws(v, draws), FrontEnd.CopyName(type) + ": row at 4.2");
            Expect.Same(Tint, draws[0].color, FrontEnd.CopyName(type) + ": the colour untouched");
        }
    }

    public static void StripModeDrawsEveryPageOpaque()
    {
        FrontEndTestHooks.ClearScene();
        List<Type> types = new List<Type>();
        types.AddRange(FrontEnd.Copies("MenuPageHorizontal", true));
        types.AddRange(FrontEnd.Copies("MenuPageVertical", true));
        foreach (Type type in types) {
            Viewer v = NewViewer(type, 5);
            v.script.Set("stripMode", true);
            SetPosition(v, 1.25f);
            List<GUIDraw> draws = Draw(v, Tint);
            string expected = "0@-125:1 1@-25:1 2@75:1 3@175:1 4@275:1";
            Expect.Equal(expected, PageDraws(v, draws), type.Name + " (" + FrontEnd.CopyName(type) + "): strip");
        }
    }

    // Dots: a row 14 pixels below the page, a column 14 pixels right of it;
    // the active dot's position rounded, every dot the size of the first.
    public static void TheDotsLineUpBesideThePages()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in FrontEnd.Copies("MenuPage", true)) {
            Viewer v = NewViewer(type, 3);
            SetPosition(v, 1f);
            List<GUIDraw> draws = Draw(v, Color.white);
            Expect.Same(new Vector2(0f, 114f), v.script.Get<Vector2>("indicatorPosition"), "row centre");
            Expect.Same(new Rect(-15f, 110f, 10f, 8f), draws[1].position, FrontEnd.CopyName(type) + ": dot 0");
            Expect.Same(new Rect(-5f, 110f, 10f, 8f), draws[2].position, FrontEnd.CopyName(type) + ": dot 1");
            Expect.Same(new Rect(5f, 110f, 10f, 8f), draws[3].position, FrontEnd.CopyName(type) + ": dot 2");
        }
        foreach (Type type in FrontEnd.Copies("MenuPageVertical", true)) {
            Viewer v = NewViewer(type, 3);
            SetPosition(v, 0f);
            List<GUIDraw> draws = Draw(v, Color.white);
            Expect.Same(new Vector2(64f, 0f), v.script.Get<Vector2>("indicatorPosition"), "column centre");
            Expect.Same(new Rect(59f, -12f, 10f, 8f), draws[1].position, FrontEnd.CopyName(type) + ": dot 0");
            Expect.Same(new Rect(59f, -4f, 10f, 8f), draws[2].position, FrontEnd.CopyName(type) + ": dot 1");
        }
    }

    // Start: the page rectangle from the first page, the pivot at the screen
    // centre (halves to even), the list's items, touch and tap areas.
    public static void StartSetsUpTheListAndThePivot()
    {
        FrontEndTestHooks.ClearScene();
        FrontEndTestHooks.SetScreenSize(320, 480);
        foreach (Type type in FrontEnd.Copies("MenuPage", true)) {
            string copy = FrontEnd.CopyName(type);
            GameObject gameObject = FrontEndTestHooks.NewGameObject("Viewer");
            ScriptUnderTest list = new ScriptUnderTest((MonoBehaviour)gameObject.AddComponent(ListTypeFor(type)));
            ScriptUnderTest viewer = new ScriptUnderTest((MonoBehaviour)gameObject.AddComponent(type));
            viewer.Set("pages", NewTextures(3, 320, 480));
            FrontEnd.Frame();
            Expect.Same(new Rect(-160f, -240f, 320f, 480f), viewer.Get<Rect>("pageRect"), copy + ": page rect");
            Expect.Same(new Vector3(160f, 240f, 0f), viewer.Get<Vector3>("position"), copy + ": pivot");
            Expect.Same(new Vector2(0f, 254f), viewer.Get<Vector2>("indicatorPosition"), copy + ": dot row");
            Expect.Same(320f, list.Get<float>("itemWidth"), copy + ": list item width");
            Expect.Equal(2, list.Get<int>("lastIndex"), copy + ": list last index");
            Expect.Same(new Rect(-160f, -240f, 320f, 480f), list.Get<Rect>("touchRect"), copy + ": touch area");
            Expect.Same(new Rect(0f, -240f, 160f, 480f), list.Get<Rect>("nextTapRect"), copy + ": tap half");
            Expect.Same(1f / 320f, list.Get<float>("itemScale"), copy + ": list initialised");
        }
        FrontEndTestHooks.SetScreenSize(1023, 320);
        foreach (Type type in FrontEnd.Copies("MenuPageHorizontal", true)) {
            string copy = FrontEnd.CopyName(type);
            GameObject gameObject = FrontEndTestHooks.NewGameObject("Viewer");
            ScriptUnderTest list = new ScriptUnderTest((MonoBehaviour)gameObject.AddComponent(ListTypeFor(type)));
            ScriptUnderTest viewer = new ScriptUnderTest((MonoBehaviour)gameObject.AddComponent(type));
            viewer.Set("pages", NewTextures(4, 100, 200));
            viewer.Set("indicatorPosition", new Vector2(0f, 100f));
            viewer.Set("fullScreenTouch", true);
            FrontEnd.Frame();
            Expect.Same(512f, viewer.Get<Vector3>("position").x, copy + ": Round(511.5) = 512");
            Expect.Same(new Vector2(0f, 100f), viewer.Get<Vector2>("indicatorPosition"), copy + ": set row offset");
            Expect.Same(new Vector2(100f, 50f), list.Get<Vector2>("itemSize"), copy + ": x of the item size");
            Expect.Same(new Vector2(3f, 10f), list.Get<Vector2>("lastIndex"), copy + ": x of the last index");
            Expect.Same(new Rect(-511.5f, -100f, 1023f, 200f), list.Get<Rect>("touchRect"),
                copy + ": the screen's width as touch area");
        }
        foreach (Type type in FrontEnd.Copies("MenuPageVertical", true)) {
            string copy = FrontEnd.CopyName(type);
            GameObject gameObject = FrontEndTestHooks.NewGameObject("Viewer");
            ScriptUnderTest list = new ScriptUnderTest((MonoBehaviour)gameObject.AddComponent(ListTypeFor(type)));
            ScriptUnderTest viewer = new ScriptUnderTest((MonoBehaviour)gameObject.AddComponent(type));
            Expect.Equal(IsScriptLanguage(type) ? 0 : 5, viewer.Get<Texture2D[]>("pages").Length,
                copy + ": default page slots");
            viewer.Set("pages", NewTextures(4, 100, 200));
            viewer.Set("fullScreenTouch", true);
            FrontEnd.Frame();
            Expect.Same(new Vector2(200f, 200f), list.Get<Vector2>("itemSize"), copy + ": y of the item size");
            Expect.Same(new Vector2(10f, 3f), list.Get<Vector2>("lastIndex"), copy + ": y of the last index");
            Expect.Same(new Rect(-50f, -160f, 100f, 320f), list.Get<Rect>("touchRect"),
                copy + ": the screen's height as touch area");
        }
        FrontEndTestHooks.SetScreenSize(480, 320);
    }

    // Pages drawn smaller than their pictures (60 units along the scroll axis
    // where the pictures are 100 x 200) still follow the finger: a drag of 30
    // units moves the first page 30 units, half a drawn page, in every viewer.
    public static void ADragMovesPagesDrawnSmallerThanTheirPicturesWithTheFinger()
    {
        FrontEndTestHooks.ClearScene();
        List<Type> types = new List<Type>();
        types.AddRange(FadingViewers());
        types.AddRange(FrontEnd.Copies("MenuPageCarousel", true));
        foreach (Type type in types) {
            string name = type.Name + " (" + FrontEnd.CopyName(type) + ")";
            bool vertical = type.Name.StartsWith("MenuPageVertical");
            Rect drawn = vertical ? new Rect(-50f, -30f, 100f, 60f) : new Rect(-30f, -100f, 60f, 200f);
            Viewer v = NewViewer(type, 3, viewer => viewer.Set("pageRect", drawn));
            v.list.Set("updateEnabled", true);
            Draw(v, Color.white);
            // Screen points (origin bottom-left) about the pivot (240, 160):
            // leftwards along x, upwards along y.
            Vector2 from = vertical ? new Vector2(240f, 140f) : new Vector2(260f, 160f);
            Vector2 to = vertical ? new Vector2(240f, 170f) : new Vector2(230f, 160f);
            FrontEnd.Touch(0, from.x, from.y, TouchPhase.Began);
            FrontEnd.Frame();
            FrontEnd.Touch(0, to.x, to.y, TouchPhase.Moved);
            FrontEnd.Frame();
            List<GUIDraw> draws = Draw(v, Color.white);
            GUIDraw first = draws.Find(d => d.image == v.pages[0].GetInstanceID());
            Expect.True(first != null, name + ": the first page drawn");
            float moved = vertical ? first.position.y - drawn.y : first.position.x - drawn.x;
            Expect.Near(-30f, moved, 0.001f, name + ": the first page moved with the finger");
            FrontEnd.Touch(0, to.x, to.y, TouchPhase.Canceled);
            FrontEnd.Frame();
            FrontEnd.NoInput();
        }
    }

    // A changed angle or pivot rebuilds the matrix and hands it to the list.
    public static void TheMatrixFollowsAngleAndPivot()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in FrontEnd.Copies("MenuPage", true)) {
            string copy = FrontEnd.CopyName(type);
            Viewer v = NewViewer(type, 3);
            v.script.Set("angle", 90f);
            List<GUIDraw> draws = Draw(v, Color.white);
            Quaternion turn = Quaternion.identity;
            turn.eulerAngles = new Vector3(0f, 0f, 90f);
            Matrix4x4 expected = Matrix4x4.TRS(new Vector3(240f, 160f, 0f), turn, Vector3.one);
            Expect.Same(expected, v.script.Get<Matrix4x4>("guiMatrix"), copy + ": rotated matrix");
            Expect.Same(expected, v.list.Get<Matrix4x4>("guiMatrix"), copy + ": handed to the list");
            Expect.Same(expected, draws[0].matrix, copy + ": drawn under it");
            Expect.Same(90f, v.script.Get<float>("lastAngle"), copy + ": angle remembered");
        }
    }

    public static void StartWarnsOfMissingDotsWhereTheCopySaysSo()
    {
        FrontEndTestHooks.ClearScene();
        List<Type> types = new List<Type>();
        types.AddRange(FrontEnd.Copies("MenuPage", true));
        types.AddRange(FrontEnd.Copies("MenuPageHorizontal", true));
        types.AddRange(FrontEnd.Copies("MenuPageVertical", true));
        foreach (Type type in types) {
            GameObject gameObject = FrontEndTestHooks.NewGameObject("Viewer");
            gameObject.AddComponent(ListTypeFor(type));
            ScriptUnderTest viewer = new ScriptUnderTest((MonoBehaviour)gameObject.AddComponent(type));
            viewer.Set("pages", NewTextures(2, 100, 200));
            FrontEnd.CaptureLog();
            FrontEnd.Frame();
            List<string> log = FrontEnd.TakeLog();
            bool warns = IsScriptLanguage(type) && type.Name != "MenuPage";
            Expect.Equal(warns ? 1 : 0, log.Count,
                type.Name + " (" + FrontEnd.CopyName(type) + "): warnings " + string.Join("|", log.ToArray()));
        }
    }

    // A missing page or dot is skipped; the rest of the pass is drawn.
    public static void MissingPicturesAreSkipped()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in FadingViewers()) {
            string name = type.Name + " (" + FrontEnd.CopyName(type) + ")";
            Viewer v = NewViewer(type, 5);
            v.pages[2] = null;
            v.dots[1] = null;
            SetPosition(v, 2.3f);
            List<GUIDraw> draws = Draw(v, Color.white);
            Expect.Equal("3@70:0.3", PageDraws(v, draws), name + ": the missing page skipped");
            Expect.Equal("....", DotDraws(v, draws), name + ": the missing active dot skipped");
        }
        foreach (Type type in FrontEnd.Copies("MenuPage", true)) {
            GameObject gameObject = FrontEndTestHooks.NewGameObject("Empty");
            gameObject.AddComponent(ListTypeFor(type));
            ScriptUnderTest viewer = new ScriptUnderTest((MonoBehaviour)gameObject.AddComponent(type));
            FrontEnd.Frame();
            FrontEndTestHooks.StartRecording();
            FrontEnd.Repaint(viewer.behaviour);
            Expect.Equal(0, FrontEnd.TakeDraws().Count, FrontEnd.CopyName(type) + ": no pages, nothing drawn");
        }
    }
}
