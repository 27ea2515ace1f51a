namespace VeltoEngine
{
    // The text controls: single-line fields, multi-line areas and password
    // fields. There is no typing inside the GUI: a press on a field opens the
    // on-screen keyboard with the field's text, every repaint while it is open
    // copies the keyboard's text into the field, and the changed flag is set
    // on the repaint in which the keyboard reports done.
    public static partial class GUI
    {
        // Draws the masked text of a password field, never the password itself.
        private static readonly GUIContent s_MaskedContent = new GUIContent();

        // ---- Single-line fields ----

        public static string EditTextField(Rect position, string text)
        {
            return EditText(position, GUIContent.FromSharedText(text), false, -1, s_Skin.textFieldStyle);
        }

        public static string EditTextField(Rect position, string text, int maxLength)
        {
            return EditText(position, GUIContent.FromSharedText(text), false, maxLength, s_Skin.textFieldStyle);
        }

        public static string EditTextField(Rect position, string text, GUIStyle style)
        {
            return EditText(position, GUIContent.FromSharedText(text), false, -1, style);
        }

        public static string EditTextField(Rect position, string text, int maxLength, GUIStyle style)
        {
            return EditText(position, GUIContent.FromSharedText(text), false, maxLength, style);
        }

        // The content's image is shown but never changed; the edited text is
        // returned.
        public static string EditTextField(Rect position, GUIContent content, int maxLength, GUIStyle style)
        {
            return EditText(position, GUIContent.FromSharedTextAndImage(content.text, content.image), false,
                maxLength, style);
        }

        // ---- Multi-line areas ----

        public static string EditTextArea(Rect position, string text)
        {
            return EditText(position, GUIContent.FromSharedText(text), true, -1, s_Skin.textAreaStyle);
        }

        public static string EditTextArea(Rect position, string text, int maxLength)
        {
            return EditText(position, GUIContent.FromSharedText(text), true, maxLength, s_Skin.textAreaStyle);
        }

        public static string EditTextArea(Rect position, string text, GUIStyle style)
        {
            return EditText(position, GUIContent.FromSharedText(text), true, -1, style);
        }

        public static string EditTextArea(Rect position, string text, int maxLength, GUIStyle style)
        {
            return EditText(position, GUIContent.FromSharedText(text), true, maxLength, style);
        }

        // A field or an area on one of the shared contents; the edited text.
        private static string EditText(Rect position, GUIContent content, bool multiline, int maxLength,
            GUIStyle style)
        {
            int id = GUIUtility.NextControlID(FocusKind.Keyboard, position);
            TextFieldCore(position, id, content, multiline, maxLength, style, null);
            return content.text;
        }

        // ---- Password fields ----

        public static string EditPasswordField(Rect position, string password, char maskChar)
        {
            return EditPasswordField(position, password, maskChar, -1, s_Skin.textFieldStyle);
        }

        public static string EditPasswordField(Rect position, string password, char maskChar, int maxLength)
        {
            return EditPasswordField(position, password, maskChar, maxLength, s_Skin.textFieldStyle);
        }

        public static string EditPasswordField(Rect position, string password, char maskChar, GUIStyle style)
        {
            return EditPasswordField(position, password, maskChar, -1, style);
        }

        // Returns the typed password once, on the repaint in which the
        // keyboard reports done; on every other call the password given. The
        // keyboard starts with the password and is opened secure.
        public static string EditPasswordField(Rect position, string password, char maskChar, int maxLength,
            GUIStyle style)
        {
            GUIContent content = GUIContent.FromSharedText(MaskedPasswordText(password, maskChar));
            bool wasChanged = s_Changed;
            s_Changed = false;
            int id = GUIUtility.NextControlID(FocusKind.Keyboard);
            TextFieldCore(position, id, content, false, maxLength, style, password, maskChar);
            string result = s_Changed ? content.text : password;
            s_Changed = s_Changed || wasChanged;
            return result;
        }

        // On repaints and presses, the mask repeated once per UTF-16 unit of
        // the password; on other events the password itself.
        internal static string MaskedPasswordText(string password, char maskChar)
        {
            EventType type = Event.currentEvent.type;
            if (type == EventType.Repaint || type == EventType.PointerDown)
                return new string(maskChar, password.Length);
            return password;
        }

        // ---- The shared routine ----

        internal static void TextFieldCore(Rect position, int id, GUIContent content, bool multiline, int maxLength,
            GUIStyle style, string secureText)
        {
            TextFieldCore(position, id, content, multiline, maxLength, style, secureText, '*');
        }

        // Loads the field's editing state, opens the keyboard on a press
        // inside the field and copies the keyboard's text in on repaints. It
        // switches on the event's own type, not the per-control one, and keeps
        // the mouse capture it takes: the next control that captures replaces
        // it. With a secure text the field draws only mask characters, one per
        // unit of the keyboard's text.
        internal static void TextFieldCore(Rect position, int id, GUIContent content, bool multiline, int maxLength,
            GUIStyle style, string secureText, char maskChar)
        {
            CutToMaxLength(content, maxLength);
            GUIUtility.RequireGUIPass();
            TextEditingState state = (TextEditingState)GUIUtility.ObtainStateObject(typeof(TextEditingState), id);
            state.content.text = content.text;
            state.StoreBackup();
            state.position = position;
            state.style = style;
            state.multiline = multiline;
            state.controlID = id;
            // Other events carry the real password in the state: a script
            // that reaches the state cannot copy or cut it.
            state.isPasswordField = secureText != null;
            state.ClampIndices();
            Event evt = Event.currentEvent;
            switch (evt.type) {
            case EventType.PointerDown:
                if (position.Contains(evt.mousePosition))
                    OpenKeyboardFor(state, id, content, multiline, secureText);
                break;
            case EventType.Repaint:
                TakeKeyboardText(state, content, maxLength);
                style.Draw(position, secureText != null ? MaskedContent(content, maskChar) : content, id, false);
                break;
            }
        }

        // A maximum length below 0 means no limit.
        private static void CutToMaxLength(GUIContent content, int maxLength)
        {
            string text = content.text;
            if (maxLength >= 0 && text != null && text.Length > maxLength)
                content.text = text.Substring(0, maxLength);
        }

        // The press that gives a field the keyboard: it takes the mouse
        // capture and the keyboard focus, and detaches the field that had the
        // keyboard before (that keyboard is not closed).
        private static void OpenKeyboardFor(TextEditingState state, int id, GUIContent content, bool multiline,
            string secureText)
        {
            GUIUtility.mouseCaptureControl = id;
            if (hotTextField != -1 && hotTextField != id) {
                TextEditingState previous =
                    (TextEditingState)GUIUtility.ObtainStateObject(typeof(TextEditingState), hotTextField);
                previous.onScreenKeyboard = null;
            }
            hotTextField = id;
            if (GUIUtility.keyboardFocusControl != id)
                GUIUtility.keyboardFocusControl = id;
            state.onScreenKeyboard = iPhoneKeyboard.Open(secureText ?? content.text, iPhoneKeyboardType.Default, true,
                multiline, secureText != null);
            Event.currentEvent.MarkUsed();
        }

        // While the field's keyboard is open: its text goes into the field,
        // and its done state closes the field's hold on it and sets changed.
        private static void TakeKeyboardText(TextEditingState state, GUIContent content, int maxLength)
        {
            iPhoneKeyboard keyboard = state.onScreenKeyboard as iPhoneKeyboard;
            if (keyboard == null)
                return;
            content.text = keyboard.text;
            CutToMaxLength(content, maxLength);
            if (keyboard.done) {
                state.onScreenKeyboard = null;
                s_Changed = true;
            }
        }

        private static GUIContent MaskedContent(GUIContent content, char maskChar)
        {
            string text = content.text ?? "";
            s_MaskedContent.text = new string(maskChar, text.Length);
            s_MaskedContent.image = content.image;
            return s_MaskedContent;
        }

        // ---- Named controls ----

        public static void SetNameOfNextControl(string name)
        {
            GUIUtility.SetNameOfNextControl(name);
        }

        public static string NameOfFocusedControl()
        {
            return GUIUtility.FocusedControlName();
        }

        public static void FocusNamedControl(string name)
        {
            GUIUtility.FocusControlByName(name);
        }
    }
}
