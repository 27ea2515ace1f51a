namespace VeltoEngine
{
    // The automatically laid out forms of the GUI controls: each takes no
    // rectangle but asks the open layout group for one. The GUILayout.*.cs
    // files hold the control families.
    public static partial class GUILayout
    {
        // What a control gets during the layout event, before anything is placed.
        private static readonly Rect s_LayoutPlaceholder = new Rect(0f, 0f, 1f, 1f);

        // The rectangle of a control showing the content in the style.
        internal static Rect GetRect(GUIContent content, GUIStyle style, AutoLayoutOption[] options)
        {
            if (Event.current.type != EventType.Layout)
                return GetRect(0f, 0f, style, options);
            Vector2 size = style.CalcSize(content);
            return GetRect(size.x, size.y, style, options);
        }

        // On the layout event an entry of the size (changed by the options)
        // joins the open group and a placeholder comes back; on any other
        // event the rectangle that entry was placed at.
        internal static Rect GetRect(float width, float height, GUIStyle style, AutoLayoutOption[] options)
        {
            AutoLayoutGroup group = AutoLayoutUtility.current.groupStack.Peek();
            if (Event.current.type != EventType.Layout)
                return group.GetNext().rect;
            AutoLayoutEntry entry = new AutoLayoutEntry(width, width, height, height, style);
            entry.ApplyLayoutOptions(options);
            group.children.Add(entry);
            return s_LayoutPlaceholder;
        }
    }
}
