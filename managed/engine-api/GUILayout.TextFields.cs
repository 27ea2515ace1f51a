using System;

namespace VeltoEngine
{
    // The automatically laid-out text controls: each asks the layout for a
    // rectangle the size of its content in its style, then behaves as the
    // GUI control of the same name in that rectangle.
    public static partial class GUILayout
    {
        // ---- Single-line fields ----

        public static string TextField(string text, params AutoLayoutOption[] options)
        {
            return TextField(text, -1, GUI.skin.textField, options);
        }

        public static string TextField(string text, int maxLength, params AutoLayoutOption[] options)
        {
            return TextField(text, maxLength, GUI.skin.textField, options);
        }

        public static string TextField(string text, GUIStyle style, params AutoLayoutOption[] options)
        {
            return TextField(text, -1, style, options);
        }

        public static string TextField(string text, int maxLength, GUIStyle style, params AutoLayoutOption[] options)
        {
            Rect position = TextControlRect(text, style, options);
            return GUI.TextField(position, text, maxLength, style);
        }

        // ---- Multi-line areas ----

        public static string TextArea(string text, params AutoLayoutOption[] options)
        {
            return TextArea(text, -1, GUI.skin.textArea, options);
        }

        public static string TextArea(string text, int maxLength, params AutoLayoutOption[] options)
        {
            return TextArea(text, maxLength, GUI.skin.textArea, options);
        }

        public static string TextArea(string text, GUIStyle style, params AutoLayoutOption[] options)
        {
            return TextArea(text, -1, style, options);
        }

        public static string TextArea(string text, int maxLength, GUIStyle style, params AutoLayoutOption[] options)
        {
            Rect position = TextControlRect(text, style, options);
            return GUI.TextArea(position, text, maxLength, style);
        }

        // ---- Password fields ----

        public static string PasswordField(string password, char maskChar, params AutoLayoutOption[] options)
        {
            return PasswordField(password, maskChar, -1, GUI.skin.textField, options);
        }

        public static string PasswordField(string password, char maskChar, int maxLength,
            params AutoLayoutOption[] options)
        {
            return PasswordField(password, maskChar, maxLength, GUI.skin.textField, options);
        }

        public static string PasswordField(string password, char maskChar, GUIStyle style,
            params AutoLayoutOption[] options)
        {
            return PasswordField(password, maskChar, -1, style, options);
        }

        // Sized by the masked text, so the layout never measures the password.
        public static string PasswordField(string password, char maskChar, int maxLength, GUIStyle style,
            params AutoLayoutOption[] options)
        {
            Rect position = TextControlRect(new string(maskChar, password.Length), style, options);
            return GUI.PasswordField(position, password, maskChar, maxLength, style);
        }

        // ---- Layout entries ----

        // On the layout event a new entry sized to the text in the style joins
        // the innermost open group and the rectangle is a placeholder; on the
        // other events the rectangle placed for the next entry of the group.
        private static Rect TextControlRect(string text, GUIStyle style, AutoLayoutOption[] options)
        {
            GUIUtility.RequireGUIPass();
            if (AutoLayoutUtility.current.groupStack.Count == 0)
                throw new ArgumentException("GUILayout controls need the behaviour's automatic layout (useGUILayout)");
            AutoLayoutGroup group = AutoLayoutUtility.current.groupStack.Peek();
            if (Event.current.type == EventType.Layout) {
                Vector2 size = style.CalcSize(GUIContent.FromSharedText(text));
                AutoLayoutEntry entry = new AutoLayoutEntry(size.x, size.x, size.y, size.y, style);
                entry.ApplyLayoutOptions(options);
                group.children.Add(entry);
                return GUIUtility.noPosition;
            }
            if (group.cursor >= group.children.Count)
                return GUIUtility.noPosition;
            return group.children[group.cursor++].rect;
        }
    }
}
