namespace VeltoEngine
{
    // Toggles (on/off buttons), toolbars (a row of buttons of which one is
    // selected) and selection grids (the same buttons in rows of a given
    // number of columns). Toolbars and grids share the button grid, which
    // divides the rectangle into equal cells; a toolbar draws its first, middle
    // and last cells with their own styles so that the row can have rounded
    // ends.
    public static partial class GUI
    {
        // Style-name suffixes of a toolbar's first, middle and last buttons.
        private const string kFirstButtonSuffix = "left";
        private const string kMiddleButtonSuffix = "mid";
        private const string kLastButtonSuffix = "right";

        // Nearer than this to no cell, a released pointer selects nothing.
        private const float kNoNearestCell = 10000000f;

        // ---- Toggles ----

        public static bool DrawToggle(Rect position, bool value, string text)
        {
            return DrawToggle(position, value, GUIContent.FromSharedText(text), s_Skin.toggleStyle);
        }

        public static bool DrawToggle(Rect position, bool value, Texture image)
        {
            return DrawToggle(position, value, GUIContent.FromSharedImage(image), s_Skin.toggleStyle);
        }

        public static bool DrawToggle(Rect position, bool value, GUIContent content)
        {
            return DrawToggle(position, value, content, s_Skin.toggleStyle);
        }

        public static bool DrawToggle(Rect position, bool value, string text, GUIStyle style)
        {
            return DrawToggle(position, value, GUIContent.FromSharedText(text), style);
        }

        public static bool DrawToggle(Rect position, bool value, Texture image, GUIStyle style)
        {
            return DrawToggle(position, value, GUIContent.FromSharedImage(image), style);
        }

        // The new value: flipped by a press and a release inside.
        public static bool DrawToggle(Rect position, bool value, GUIContent content, GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            int id = GUIUtility.NextControlID(toggleHint, FocusKind.Default, position);
            return ToggleCore(position, id, value, content, style);
        }

        internal static bool ToggleCore(Rect position, int id, bool value, GUIContent content, GUIStyle style)
        {
            Event evt = Event.currentEvent;
            EventType type = evt.TypeForControl(id);
            if (type == EventType.Repaint) {
                style.Draw(position, content, id, value);
                return value;
            }
            if (!EndsOwnPress(evt, type, id, position) || !position.Contains(evt.mousePosition))
                return value;
            s_Changed = true;
            return !value;
        }

        // ---- Toolbars ----

        public static int DrawToolbar(Rect position, int selected, string[] texts)
        {
            return DrawToolbar(position, selected, GUIContent.ArrayFromTexts(texts), s_Skin.buttonStyle);
        }

        public static int DrawToolbar(Rect position, int selected, Texture[] images)
        {
            return DrawToolbar(position, selected, GUIContent.ArrayFromImages(images), s_Skin.buttonStyle);
        }

        public static int DrawToolbar(Rect position, int selected, GUIContent[] contents)
        {
            return DrawToolbar(position, selected, contents, s_Skin.buttonStyle);
        }

        public static int DrawToolbar(Rect position, int selected, string[] texts, GUIStyle style)
        {
            return DrawToolbar(position, selected, GUIContent.ArrayFromTexts(texts), style);
        }

        public static int DrawToolbar(Rect position, int selected, Texture[] images, GUIStyle style)
        {
            return DrawToolbar(position, selected, GUIContent.ArrayFromImages(images), style);
        }

        // One row of cells; the selected index, replaced by a release on the row.
        public static int DrawToolbar(Rect position, int selected, GUIContent[] contents, GUIStyle style)
        {
            GUIStyle first, middle, last;
            FindButtonGridStyles(ref style, out first, out middle, out last, kFirstButtonSuffix,
                                 kMiddleButtonSuffix, kLastButtonSuffix);
            return ButtonGridCore(position, selected, contents, contents.Length, style, first, middle, last);
        }

        // ---- Selection grids ----

        public static int DrawSelectionGrid(Rect position, int selected, string[] texts, int columns)
        {
            return DrawSelectionGrid(position, selected, GUIContent.ArrayFromTexts(texts), columns, null);
        }

        public static int DrawSelectionGrid(Rect position, int selected, Texture[] images, int columns)
        {
            return DrawSelectionGrid(position, selected, GUIContent.ArrayFromImages(images), columns, null);
        }

        public static int DrawSelectionGrid(Rect position, int selected, GUIContent[] contents, int columns)
        {
            return DrawSelectionGrid(position, selected, contents, columns, null);
        }

        public static int DrawSelectionGrid(Rect position, int selected, string[] texts, int columns, GUIStyle style)
        {
            return DrawSelectionGrid(position, selected, GUIContent.ArrayFromTexts(texts), columns, style);
        }

        public static int DrawSelectionGrid(Rect position, int selected, Texture[] images, int columns, GUIStyle style)
        {
            return DrawSelectionGrid(position, selected, GUIContent.ArrayFromImages(images), columns, style);
        }

        // Cells in rows of the given number of columns, all in one style (the
        // skin's button style when none is given).
        public static int DrawSelectionGrid(Rect position, int selected, GUIContent[] contents, int columns,
                                            GUIStyle style)
        {
            if (style == null)
                style = s_Skin.buttonStyle;
            return ButtonGridCore(position, selected, contents, columns, style, style, style, style);
        }

        // ---- The button grid ----

        // The first, middle and last cell styles: the skin's styles named after
        // the style with the suffixes, each falling back to the middle one (and
        // the middle one to the style itself).
        internal static void FindButtonGridStyles(ref GUIStyle style, out GUIStyle first, out GUIStyle middle,
                                                  out GUIStyle last, string firstSuffix, string middleSuffix,
                                                  string lastSuffix)
        {
            if (style == null)
                style = s_Skin.buttonStyle;
            string baseName = style.name;
            middle = s_Skin.LookUpStyle(baseName + middleSuffix) ?? style;
            first = s_Skin.LookUpStyle(baseName + firstSuffix) ?? middle;
            last = s_Skin.LookUpStyle(baseName + lastSuffix) ?? middle;
        }

        internal static int ButtonGridCore(Rect position, int selected, GUIContent[] contents, int columns,
                                           GUIStyle style, GUIStyle first, GUIStyle middle, GUIStyle last)
        {
            GUIUtility.RequireGUIPass();
            int count = contents.Length;
            if (count == 0)
                return selected;
            int id = GUIUtility.NextControlID(buttonGridHint, FocusKind.Default, position);
            int rows = count / columns;
            if (count % columns != 0)
                ++rows;
            float spacingX = TotalButtonSpacing(columns, style, first, middle, last);
            float spacingY = Mathf.Max(style.margin.top, style.margin.bottom) * (rows - 1);
            float cellWidth = (position.width - spacingX) / columns;
            float cellHeight = (position.height - spacingY) / rows;
            if (style.fixedWidth != 0f)
                cellWidth = style.fixedWidth;
            if (style.fixedHeight != 0f)
                cellHeight = style.fixedHeight;

            Event evt = Event.currentEvent;
            switch (evt.TypeForControl(id)) {
            case EventType.PointerDown:
                if (position.Contains(evt.mousePosition)) {
                    Rect[] rects = CalcButtonGridRects(position, count, columns, cellWidth, cellHeight, style, first,
                                                       middle, last);
                    if (FindButtonGridIndex(rects, evt.mousePosition, true) != -1) {
                        GUIUtility.mouseCaptureControl = id;
                        evt.MarkUsed();
                    }
                }
                break;
            case EventType.PointerDrag:
                if (GUIUtility.mouseCaptureControl == id)
                    evt.MarkUsed();
                break;
            case EventType.PointerUp:
                if (GUIUtility.mouseCaptureControl == id) {
                    GUIUtility.mouseCaptureControl = 0;
                    evt.MarkUsed();
                    Rect[] rects = CalcButtonGridRects(position, count, columns, cellWidth, cellHeight, style, first,
                                                       middle, last);
                    s_Changed = true;
                    return FindButtonGridIndex(rects, evt.mousePosition, true);
                }
                break;
            case EventType.Repaint:
                DrawButtonGrid(position, id, selected, contents, columns, cellWidth, cellHeight, style, first, middle,
                               last);
                break;
            }
            return selected;
        }

        // Draws every cell inside a clip of the grid's rectangle, the selected
        // cell last.
        private static void DrawButtonGrid(Rect position, int id, int selected, GUIContent[] contents, int columns,
                                           float cellWidth, float cellHeight, GUIStyle style, GUIStyle first,
                                           GUIStyle middle, GUIStyle last)
        {
            int count = contents.Length;
            GUIClip.Push(position);
            try {
                Event evt = Event.currentEvent;
                Rect local = new Rect(0f, 0f, position.width, position.height);
                Rect[] rects = CalcButtonGridRects(local, count, columns, cellWidth, cellHeight, style, first, middle,
                                                   last);
                bool captured = GUIUtility.mouseCaptureControl == id;
                bool noCapture = GUIUtility.mouseCaptureControl == 0;
                int hoverIndex = FindButtonGridIndex(rects, evt.mousePosition, captured);
                GUIUtility.mouseUsed = GUIUtility.mouseUsed || local.Contains(evt.mousePosition);
                GUIStyle selectedStyle = null;
                for (int i = 0; i < count; ++i) {
                    GUIStyle cellStyle = i == 0 ? first : middle;
                    if (i == count - 1)
                        cellStyle = last;
                    if (count == 1)
                        cellStyle = style;
                    if (i == selected) {
                        selectedStyle = cellStyle;
                        continue;
                    }
                    bool hover = CellHover(i, hoverIndex, captured, noCapture);
                    cellStyle.Draw(rects[i], contents[i], hover, captured && s_Enabled, false, false);
                }
                if (selected >= 0 && selected < count) {
                    bool hover = CellHover(selected, hoverIndex, captured, noCapture);
                    bool active = captured || (selected == hoverIndex && noCapture);
                    selectedStyle.Draw(rects[selected], contents[selected], hover, active, true, false);
                }
            } finally {
                Event evt = Event.currentEvent;
                GUIClip.Pop(evt, evt.type);
            }
        }

        private static bool CellHover(int index, int hoverIndex, bool captured, bool noCapture)
        {
            return index == hoverIndex && (GUIClip.enabled || captured) && (captured || noCapture);
        }

        // The horizontal space the margins between the cells of a row take.
        internal static int TotalButtonSpacing(int columns, GUIStyle style, GUIStyle first, GUIStyle middle,
                                               GUIStyle last)
        {
            if (columns < 2)
                return 0;
            if (columns == 2)
                return Mathf.Max(first.margin.right, last.margin.left);
            int inner = Mathf.Max(middle.margin.left, middle.margin.right);
            return Mathf.Max(first.margin.right, middle.margin.left) + Mathf.Max(middle.margin.right, last.margin.left) +
                   inner * (columns - 3);
        }

        // The cells' rectangles, row by row. Each cell's left and right edges
        // are rounded (halves to even), its top and height are not.
        internal static Rect[] CalcButtonGridRects(Rect position, int count, int columns, float cellWidth,
                                                   float cellHeight, GUIStyle style, GUIStyle first,
                                                   GUIStyle middle, GUIStyle last)
        {
            Rect[] rects = new Rect[count];
            float x = position.x;
            float y = position.y;
            int column = 0;
            GUIStyle gapStyle = count > 1 ? first : style;
            for (int i = 0; i < count; ++i) {
                float left = Mathf.Round(x);
                rects[i] = new Rect(left, y, Mathf.Round(x + cellWidth) - left, cellHeight);
                GUIStyle next = i == count - 2 ? last : middle;
                x += cellWidth + Mathf.Max(gapStyle.margin.right, next.margin.left);
                if (++column == columns) {
                    column = 0;
                    y += cellHeight + Mathf.Max(style.margin.top, style.margin.bottom);
                    x = position.x;
                }
            }
            return rects;
        }

        // The first cell containing the point; else, when asked, the nearest
        // one (ties to the lower index); else -1.
        internal static int FindButtonGridIndex(Rect[] rects, Vector2 point, bool findNearest)
        {
            for (int i = 0; i < rects.Length; ++i) {
                if (rects[i].Contains(point))
                    return i;
            }
            if (!findNearest)
                return -1;
            int best = -1;
            float bestDistance = kNoNearestCell;
            for (int i = 0; i < rects.Length; ++i) {
                Rect r = rects[i];
                Vector2 clamped = new Vector2(Mathf.Clamp(point.x, r.x, r.x + r.width),
                                              Mathf.Clamp(point.y, r.y, r.y + r.height));
                float distance = (point - clamped).sqrMagnitude;
                if (distance < bestDistance) {
                    best = i;
                    bestDistance = distance;
                }
            }
            return best;
        }
    }
}
