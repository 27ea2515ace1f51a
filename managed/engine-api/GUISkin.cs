using System;
using System.Collections.Generic;

namespace VeltoEngine
{
    // The styles the GUI controls use when a script gives none: one style per
    // built-in control part, named custom styles, a font and the text-editing
    // settings. Styles are found by name, ignoring case; the companion styles
    // of a control (scrollbar thumbs and buttons) are found by the control
    // style's name followed by a suffix ("horizontalscrollbar" + "thumb").
    public sealed class GUISkin : ScriptableObject
    {
        [SerializeField]
        private Font m_Font;
        [SerializeField]
        private GUIStyle m_Box;
        [SerializeField]
        private GUIStyle m_Button;
        [SerializeField]
        private GUIStyle m_Toggle;
        [SerializeField]
        private GUIStyle m_Label;
        [SerializeField]
        private GUIStyle m_TextField;
        [SerializeField]
        private GUIStyle m_TextArea;
        [SerializeField]
        private GUIStyle m_Window;
        [SerializeField]
        private GUIStyle m_HorizontalSlider;
        [SerializeField]
        private GUIStyle m_HorizontalSliderThumb;
        [SerializeField]
        private GUIStyle m_VerticalSlider;
        [SerializeField]
        private GUIStyle m_VerticalSliderThumb;
        [SerializeField]
        private GUIStyle m_HorizontalScrollbar;
        [SerializeField]
        private GUIStyle m_HorizontalScrollbarThumb;
        [SerializeField]
        private GUIStyle m_HorizontalScrollbarLeftButton;
        [SerializeField]
        private GUIStyle m_HorizontalScrollbarRightButton;
        [SerializeField]
        private GUIStyle m_VerticalScrollbar;
        [SerializeField]
        private GUIStyle m_VerticalScrollbarThumb;
        [SerializeField]
        private GUIStyle m_VerticalScrollbarUpButton;
        [SerializeField]
        private GUIStyle m_VerticalScrollbarDownButton;
        [SerializeField]
        private GUIStyle m_ScrollView;
        [SerializeField]
        private GUIStyle[] m_CustomStyles;
        [SerializeField]
        private GUISettings m_Settings = new GUISettings();

        // Built by the first lookup and kept.
        private Dictionary<string, GUIStyle> m_Styles;

        private static readonly GUIStyle s_Error = new GUIStyle();
        private static GUISkin s_Current;

        // Called after a skin became the active one; set by no engine code.
        internal static Action m_SkinChanged;

        public GUISkin()
        {
            m_CustomStyles = new GUIStyle[1];
        }

        public Font font
        {
            get { return m_Font; }
        }

        public GUIStyle boxStyle { get { return m_Box; } }
        public GUIStyle buttonStyle { get { return m_Button; } }
        public GUIStyle toggleStyle { get { return m_Toggle; } }
        public GUIStyle labelStyle { get { return m_Label; } }
        public GUIStyle textFieldStyle { get { return m_TextField; } }
        public GUIStyle textAreaStyle { get { return m_TextArea; } }
        public GUIStyle windowStyle { get { return m_Window; } }
        public GUIStyle horizontalSliderStyle { get { return m_HorizontalSlider; } }
        public GUIStyle horizontalSliderThumbStyle { get { return m_HorizontalSliderThumb; } }
        public GUIStyle verticalSliderStyle { get { return m_VerticalSlider; } }
        public GUIStyle verticalSliderThumbStyle { get { return m_VerticalSliderThumb; } }
        public GUIStyle horizontalScrollbarStyle { get { return m_HorizontalScrollbar; } }
        public GUIStyle horizontalScrollbarThumbStyle { get { return m_HorizontalScrollbarThumb; } }
        public GUIStyle horizontalScrollbarLeftButtonStyle { get { return m_HorizontalScrollbarLeftButton; } }
        public GUIStyle horizontalScrollbarRightButtonStyle { get { return m_HorizontalScrollbarRightButton; } }
        public GUIStyle verticalScrollbarStyle { get { return m_VerticalScrollbar; } }
        public GUIStyle verticalScrollbarThumbStyle { get { return m_VerticalScrollbarThumb; } }
        public GUIStyle verticalScrollbarUpButtonStyle { get { return m_VerticalScrollbarUpButton; } }
        public GUIStyle verticalScrollbarDownButtonStyle { get { return m_VerticalScrollbarDownButton; } }
        public GUIStyle scrollViewStyle { get { return m_ScrollView; } }

        public GUIStyle[] customStyles
        {
            get { return m_CustomStyles; }
        }

        public GUISettings settings
        {
            get { return m_Settings; }
        }

        // What failed warning lookups return: a style drawing its text in red.
        public static GUIStyle GetErrorStyle()
        {
            return s_Error;
        }

        // The style of that name, or null; no message.
        public GUIStyle LookUpStyle(string styleName)
        {
            if (this == null) {
                Debug.LogError("The GUI skin was destroyed; its styles cannot be looked up.");
                return null;
            }
            if (m_Styles == null)
                FillStyleTable();
            GUIStyle style;
            if (styleName == null || !m_Styles.TryGetValue(styleName, out style))
                return null;
            return style;
        }

        // The style of that name; a warning and the error style when there is none.
        public GUIStyle FindStyleByName(string styleName)
        {
            GUIStyle style = LookUpStyle(styleName);
            if (style != null)
                return style;
            Event evt = Event.currentEvent;
            string skinName = this != null ? name : "";
            Debug.LogWarning("Unable to find style '" + styleName + "' in skin '" + skinName + "' " +
                (evt != null ? evt.type.ToString() : "outside a GUI pass"));
            return s_Error;
        }

        // The twenty control slots in table order with their names; a slot that
        // is still null gets a new style first.
        internal void FillStyleTable()
        {
            if (m_Box == null) m_Box = new GUIStyle();
            if (m_Button == null) m_Button = new GUIStyle();
            if (m_Toggle == null) m_Toggle = new GUIStyle();
            if (m_Label == null) m_Label = new GUIStyle();
            if (m_Window == null) m_Window = new GUIStyle();
            if (m_TextField == null) m_TextField = new GUIStyle();
            if (m_TextArea == null) m_TextArea = new GUIStyle();
            if (m_HorizontalSlider == null) m_HorizontalSlider = new GUIStyle();
            if (m_HorizontalSliderThumb == null) m_HorizontalSliderThumb = new GUIStyle();
            if (m_VerticalSlider == null) m_VerticalSlider = new GUIStyle();
            if (m_VerticalSliderThumb == null) m_VerticalSliderThumb = new GUIStyle();
            if (m_HorizontalScrollbar == null) m_HorizontalScrollbar = new GUIStyle();
            if (m_HorizontalScrollbarThumb == null) m_HorizontalScrollbarThumb = new GUIStyle();
            if (m_HorizontalScrollbarLeftButton == null) m_HorizontalScrollbarLeftButton = new GUIStyle();
            if (m_HorizontalScrollbarRightButton == null) m_HorizontalScrollbarRightButton = new GUIStyle();
            if (m_VerticalScrollbar == null) m_VerticalScrollbar = new GUIStyle();
            if (m_VerticalScrollbarThumb == null) m_VerticalScrollbarThumb = new GUIStyle();
            if (m_VerticalScrollbarUpButton == null) m_VerticalScrollbarUpButton = new GUIStyle();
            if (m_VerticalScrollbarDownButton == null) m_VerticalScrollbarDownButton = new GUIStyle();
            if (m_ScrollView == null) m_ScrollView = new GUIStyle();

            Dictionary<string, GUIStyle> styles = new Dictionary<string, GUIStyle>(StringComparer.OrdinalIgnoreCase);
            Enter(styles, "box", m_Box);
            Enter(styles, "button", m_Button);
            Enter(styles, "toggle", m_Toggle);
            Enter(styles, "label", m_Label);
            Enter(styles, "window", m_Window);
            Enter(styles, "textfield", m_TextField);
            Enter(styles, "textarea", m_TextArea);
            Enter(styles, "horizontalslider", m_HorizontalSlider);
            Enter(styles, "horizontalsliderthumb", m_HorizontalSliderThumb);
            Enter(styles, "verticalslider", m_VerticalSlider);
            Enter(styles, "verticalsliderthumb", m_VerticalSliderThumb);
            Enter(styles, "horizontalscrollbar", m_HorizontalScrollbar);
            Enter(styles, "horizontalscrollbarthumb", m_HorizontalScrollbarThumb);
            Enter(styles, "horizontalscrollbarleftbutton", m_HorizontalScrollbarLeftButton);
            Enter(styles, "horizontalscrollbarrightbutton", m_HorizontalScrollbarRightButton);
            Enter(styles, "verticalscrollbar", m_VerticalScrollbar);
            Enter(styles, "verticalscrollbarthumb", m_VerticalScrollbarThumb);
            Enter(styles, "verticalscrollbarupbutton", m_VerticalScrollbarUpButton);
            Enter(styles, "verticalscrollbardownbutton", m_VerticalScrollbarDownButton);
            Enter(styles, "scrollview", m_ScrollView);
            if (m_CustomStyles != null) {
                foreach (GUIStyle custom in m_CustomStyles) {
                    if (custom == null)
                        continue;
                    if (custom.name == null) {
                        Debug.LogWarning("A custom style of GUI skin '" + SafeName() +
                            "' has no name; it cannot be looked up.");
                        continue;
                    }
                    styles[custom.name] = custom;
                }
            }
            m_Styles = styles;
            s_Error.stretchHeight = true;
            s_Error.normal.textColor = Color.red;
        }

        private static void Enter(Dictionary<string, GUIStyle> styles, string slotName, GUIStyle style)
        {
            style.name = slotName;
            styles[slotName] = style;
        }

        private string SafeName()
        {
            return this != null ? name : "";
        }

        // Makes the skin the active one: its font becomes the default GUI font.
        internal void Activate()
        {
            s_Current = this;
            GUIStyle.SetDefaultFont(m_Font);
            if (m_SkinChanged != null)
                m_SkinChanged();
        }

        internal static GUISkin current
        {
            get { return s_Current; }
        }
    }
}
