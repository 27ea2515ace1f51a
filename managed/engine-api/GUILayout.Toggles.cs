namespace VeltoEngine
{
    // Toggles, toolbars and selection grids placed by automatic layout.
    public static partial class GUILayout
    {
        // ---- Toggles ----

        public static bool Toggle(bool value, string text, params AutoLayoutOption[] options)
        {
            return Toggle(value, GUIContent.FromSharedText(text), GUI.skin.toggle, options);
        }

        public static bool Toggle(bool value, Texture image, params AutoLayoutOption[] options)
        {
            return Toggle(value, GUIContent.FromSharedImage(image), GUI.skin.toggle, options);
        }

        public static bool Toggle(bool value, GUIContent content, params AutoLayoutOption[] options)
        {
            return Toggle(value, content, GUI.skin.toggle, options);
        }

        public static bool Toggle(bool value, string text, GUIStyle style, params AutoLayoutOption[] options)
        {
            return Toggle(value, GUIContent.FromSharedText(text), style, options);
        }

        public static bool Toggle(bool value, Texture image, GUIStyle style, params AutoLayoutOption[] options)
        {
            return Toggle(value, GUIContent.FromSharedImage(image), style, options);
        }

        public static bool Toggle(bool value, GUIContent content, GUIStyle style, params AutoLayoutOption[] options)
        {
            return GUI.Toggle(GetRect(content, style, options), value, content, style);
        }

        // ---- Toolbars ----

        public static int Toolbar(int selected, string[] texts, params AutoLayoutOption[] options)
        {
            return Toolbar(selected, GUIContent.ArrayFromTexts(texts), GUI.skin.button, options);
        }

        public static int Toolbar(int selected, Texture[] images, params AutoLayoutOption[] options)
        {
            return Toolbar(selected, GUIContent.ArrayFromImages(images), GUI.skin.button, options);
        }

        public static int Toolbar(int selected, GUIContent[] contents, params AutoLayoutOption[] options)
        {
            return Toolbar(selected, contents, GUI.skin.button, options);
        }

        public static int Toolbar(int selected, string[] texts, GUIStyle style, params AutoLayoutOption[] options)
        {
            return Toolbar(selected, GUIContent.ArrayFromTexts(texts), style, options);
        }

        public static int Toolbar(int selected, Texture[] images, GUIStyle style, params AutoLayoutOption[] options)
        {
            return Toolbar(selected, GUIContent.ArrayFromImages(images), style, options);
        }

        // One row as wide as its widest cell times the number of cells.
        public static int Toolbar(int selected, GUIContent[] contents, GUIStyle style,
                                  params AutoLayoutOption[] options)
        {
            if (style == null)
                style = GUI.skin.button;
            Rect position = GetButtonGridRect(contents, contents.Length, style, options);
            return GUI.Toolbar(position, selected, contents, style);
        }

        // ---- Selection grids ----

        public static int SelectionGrid(int selected, string[] texts, int columns, params AutoLayoutOption[] options)
        {
            return SelectionGrid(selected, GUIContent.ArrayFromTexts(texts), columns, GUI.skin.button, options);
        }

        public static int SelectionGrid(int selected, Texture[] images, int columns,
                                        params AutoLayoutOption[] options)
        {
            return SelectionGrid(selected, GUIContent.ArrayFromImages(images), columns, GUI.skin.button, options);
        }

        public static int SelectionGrid(int selected, GUIContent[] contents, int columns,
                                        params AutoLayoutOption[] options)
        {
            return SelectionGrid(selected, contents, columns, GUI.skin.button, options);
        }

        public static int SelectionGrid(int selected, string[] texts, int columns, GUIStyle style,
                                        params AutoLayoutOption[] options)
        {
            return SelectionGrid(selected, GUIContent.ArrayFromTexts(texts), columns, style, options);
        }

        public static int SelectionGrid(int selected, Texture[] images, int columns, GUIStyle style,
                                        params AutoLayoutOption[] options)
        {
            return SelectionGrid(selected, GUIContent.ArrayFromImages(images), columns, style, options);
        }

        // Rows of equal cells, each as large as the largest content.
        public static int SelectionGrid(int selected, GUIContent[] contents, int columns, GUIStyle style,
                                        params AutoLayoutOption[] options)
        {
            if (style == null)
                style = GUI.skin.button;
            Rect position = GetButtonGridRect(contents, columns, style, options);
            return GUI.SelectionGrid(position, selected, contents, columns, style);
        }

        // Room for the contents in rows of the columns: every cell the size of
        // the largest content, with the style's margins between the cells.
        private static Rect GetButtonGridRect(GUIContent[] contents, int columns, GUIStyle style,
                                              AutoLayoutOption[] options)
        {
            if (Event.current.type != EventType.Layout || contents.Length == 0 || columns <= 0)
                return GetRect(0f, 0f, style, options);
            Vector2 cell = Vector2.zero;
            foreach (GUIContent content in contents) {
                Vector2 size = style.CalcSize(content);
                cell.x = Mathf.Max(cell.x, size.x);
                cell.y = Mathf.Max(cell.y, size.y);
            }
            int rows = (contents.Length + columns - 1) / columns;
            int gapX = Mathf.Max(style.margin.left, style.margin.right);
            int gapY = Mathf.Max(style.margin.top, style.margin.bottom);
            return GetRect(cell.x * columns + gapX * (columns - 1), cell.y * rows + gapY * (rows - 1), style,
                           options);
        }
    }
}
