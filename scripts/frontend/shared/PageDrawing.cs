using VeltoEngine;

// The drawing the page viewers and the slideshow share: their GUI matrix,
// the GUI colour's alpha, cross-faded and strip pages, the indicator dots and
// the debug overlay. A missing texture is skipped, so that one absent page or
// dot does not end the GUI pass before the rest is drawn.
public static class PageDrawing
{
    // What the two-axis viewers of the script-language module warn at start
    // when an indicator texture is missing.
    public const string MissingIndicatorWarning = "Page viewer: an indicator texture is missing";

    // Gives the GUI colour the alpha: keeping its tint, or on white.
    public static void SetAlpha(float alpha, bool keepTint)
    {
        if (keepTint) {
            Color color = GUI.GetColor();
            color.a = alpha;
            GUI.SetColor(color);
        } else {
            GUI.SetColor(new Color(1f, 1f, 1f, alpha));
        }
    }

    public static void Draw(Rect rect, Texture texture)
    {
        if (texture == null)
            return;
        GUI.DrawTextureInRect(rect, texture);
    }

    // The translate-rotate matrix of a pivot (screen pixels, y downwards)
    // and an angle about the screen's depth axis, in degrees.
    public static Matrix4x4 PlaceMatrix(Vector3 position, float angle, ref Quaternion rotation)
    {
        rotation.eulerAngles = new Vector3(0f, 0f, angle);
        return Matrix4x4.TRS(position, rotation, Vector3.one);
    }

    // Rebuilds the matrix when the angle or the pivot changed since it was
    // last built; true when it did.
    public static bool RefreshMatrix(float angle, Vector3 position, ref float lastAngle, ref Vector3 lastPosition,
        ref Quaternion rotation, ref Matrix4x4 guiMatrix)
    {
        if (angle == lastAngle && position == lastPosition)
            return false;
        rotation.eulerAngles = new Vector3(0f, 0f, angle);
        lastAngle = angle;
        guiMatrix = Matrix4x4.TRS(position, rotation, Vector3.one);
        lastPosition = position;
        return true;
    }

    // The pivot moved by half the screen, rounded to whole pixels.
    public static Vector3 CentredOnScreen(Vector3 position)
    {
        return new Vector3(position.x + Mathf.Round(Screen.width * 0.5f),
            position.y + Mathf.Round(Screen.height * 0.5f), position.z);
    }

    // The centre of the dots: the page centre plus the offset, or plus the
    // default offset when none is set.
    public static Vector2 IndicatorCentre(Rect pageRect, Vector2 offset, Vector2 defaultOffset)
    {
        if (offset == new Vector2(0f, 0f))
            offset = defaultOffset;
        return new Vector2(pageRect.x + pageRect.width * 0.5f + offset.x,
            pageRect.y + pageRect.height * 0.5f + offset.y);
    }

    // The page rectangle a zero rectangle stands for: the texture's size
    // centred on the pivot; nothing without a texture.
    public static Rect CentredRect(Texture texture)
    {
        if (texture == null)
            return new Rect(0f, 0f, 0f, 0f);
        float width = texture.width;
        float height = texture.height;
        return new Rect(-width * 0.5f, -height * 0.5f, width, height);
    }

    static bool IsPage(Texture2D[] pages, int index)
    {
        return index >= 0 && index < pages.Length;
    }

    static Rect Shifted(Rect page, float offset, bool vertical)
    {
        if (vertical)
            return new Rect(page.x, page.y + offset, page.width, page.height);
        return new Rect(page.x + offset, page.y, page.width, page.height);
    }

    // The page at the position cross-faded into the neighbour it leans to,
    // along x or y.
    public static void Fade(Texture2D[] pages, float s, Rect pageRect, bool vertical, bool keepTint)
    {
        float r = Mathf.Round(s);
        FadeAround(pages, (int)r, s - r, pageRect, vertical, keepTint);
    }

    // The current page shifted back by f pages at alpha 1 - |f|, the previous
    // one before it at alpha -f and the next one after it at alpha f, each
    // only within the pages and while its alpha is above 0; alpha 1 after.
    public static void FadeAround(Texture2D[] pages, int current, float f, Rect pageRect, bool vertical,
        bool keepTint)
    {
        float size = vertical ? pageRect.height : pageRect.width;
        Rect origin = Shifted(pageRect, -f * size, vertical);
        if (IsPage(pages, current)) {
            SetAlpha(1f - Mathf.Abs(f), keepTint);
            Draw(origin, pages[current]);
        }
        SetAlpha(-f, keepTint);
        if (GUI.GetColor().a > 0f && IsPage(pages, current - 1))
            Draw(Shifted(origin, -size, vertical), pages[current - 1]);
        SetAlpha(f, keepTint);
        if (GUI.GetColor().a > 0f && IsPage(pages, current + 1))
            Draw(Shifted(origin, size, vertical), pages[current + 1]);
        SetAlpha(1f, keepTint);
    }

    // Every page as one opaque strip, shifted by the unrounded position.
    public static void Strip(Texture2D[] pages, float s, Rect pageRect, bool vertical)
    {
        float size = vertical ? pageRect.height : pageRect.width;
        for (int i = 0; i < pages.Length; ++i)
            Draw(Shifted(pageRect, i * size - s * size, vertical), pages[i]);
    }

    // The dots of the pages in a row under the pages (a column beside them
    // when vertical); the dot of the page at Round(s) is the active one.
    // All dots take the size of the first.
    public static void Indicators(Texture2D[] indicators, int count, float s, Vector2 centre, bool vertical)
    {
        if (indicators.Length < 1 || indicators[0] == null)
            return;
        Texture2D dot = indicators[0];
        Texture2D active = indicators.Length > 1 ? indicators[1] : null;
        float dw = dot.width;
        float dh = dot.height;
        float current = Mathf.Round(s);
        for (int i = 0; i < count; ++i) {
            if (vertical) {
                float x = Mathf.Round(centre.x - dw * 0.5f);
                float y = centre.y - count * dh * 0.5f + i * dh;
                if (i == current)
                    Draw(new Rect(x, Mathf.Round(y), dw, dh), active);
                else
                    Draw(new Rect(x, y, dw, dh), dot);
            } else {
                float x = centre.x - count * dw * 0.5f + i * dw;
                float y = Mathf.Round(centre.y - dh * 0.5f);
                if (i == current)
                    Draw(new Rect(Mathf.Round(x), y, dw, dh), active);
                else
                    Draw(new Rect(x, y, dw, dh), dot);
            }
        }
    }

    // The outlines of the pivot, the page, the tap areas (when asked) and the
    // touch area under the viewer's matrix, then the pointer's screen and GUI
    // coordinates beside it.
    public static void DebugOverlay(GUIStyle style, Rect pageRect, Rect prevTapRect, Rect nextTapRect, bool tapAreas,
        Rect touchRect, string touchCaption, Matrix4x4 listMatrix)
    {
        GUI.DrawBox(new Rect(-2f, -2f, 4f, 4f), GUIContent.none, style);
        GUI.DrawBox(pageRect, "page", style);
        if (tapAreas) {
            GUI.DrawBox(prevTapRect, "previous", style);
            GUI.DrawBox(nextTapRect, "next", style);
        }
        GUI.DrawBox(touchRect, touchCaption, style);
        GUI.SetMatrix(Matrix4x4.identity);
        float width = Screen.width;
        float height = Screen.height;
        Vector3 m = Input.mousePosition;
        GUI.DrawLabel(new Rect(m.x + 15f, height - m.y - 15f, 200f, 100f),
            "screen " + m.x + ", " + m.y + " top " + m.x + ", " + (height - m.y));
        Vector3 v = listMatrix.MultiplyPointAffine(new Vector3(m.x - width * 0.5f, m.y - height * 0.5f, 0f));
        float gx = Mathf.Round(v.x - width * 0.5f);
        GUI.DrawLabel(new Rect(m.x + 15f, height - m.y + 15f, 200f, 100f),
            "gui " + gx + ", " + Mathf.Round(v.y - height * 0.5f) + " top " + gx + ", " +
            Mathf.Round(height - v.y - height * 0.5f));
    }
}
