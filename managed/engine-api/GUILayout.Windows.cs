namespace VeltoEngine
{
    // In-game windows sized by their contents: the window keeps the given
    // position, and each layout event fits its size to what the controls
    // inside it measure (within their limits), handing the fitted rectangle
    // back at the next declaration.
    public static partial class GUILayout
    {
        public static Rect Window(int id, Rect screenRect, GUIWindowCallback func, string text)
        {
            return GUI.DeclareWindow(id, screenRect, func, GUIContent.FromSharedText(text), GUI.skin.window, false);
        }

        public static Rect Window(int id, Rect screenRect, GUIWindowCallback func, Texture image)
        {
            return GUI.DeclareWindow(id, screenRect, func, GUIContent.FromSharedImage(image), GUI.skin.window, false);
        }

        public static Rect Window(int id, Rect screenRect, GUIWindowCallback func, GUIContent content)
        {
            return GUI.DeclareWindow(id, screenRect, func, content, GUI.skin.window, false);
        }

        public static Rect Window(int id, Rect screenRect, GUIWindowCallback func, string text, GUIStyle style)
        {
            return GUI.DeclareWindow(id, screenRect, func, GUIContent.FromSharedText(text), style, false);
        }

        public static Rect Window(int id, Rect screenRect, GUIWindowCallback func, Texture image, GUIStyle style)
        {
            return GUI.DeclareWindow(id, screenRect, func, GUIContent.FromSharedImage(image), style, false);
        }

        public static Rect Window(int id, Rect screenRect, GUIWindowCallback func, GUIContent content,
                                  GUIStyle style)
        {
            return GUI.DeclareWindow(id, screenRect, func, content, style, false);
        }
    }
}
