using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VeltoEngine
{
    // How a control looks and measures: eight states (background and text
    // colour), border, padding, margin and overflow offsets, font, content
    // placement and clipping. The managed fields are the master copy; the
    // engine draws and measures from a native copy that ApplyToNativeCache
    // refreshes (the setters here and in the states and offsets do it).
    // Native code reads the fields in place: keep their order.
    [Serializable]
    [StructLayout(LayoutKind.Sequential)]
    public class GUIStyle
    {
        [NonSerialized]
        internal IntPtr m_Ptr;   // the native style
        [SerializeField]
        private string m_Name = "";
        [SerializeField]
        private StyleState m_Normal = new StyleState();
        public StyleState hover = new StyleState();
        public StyleState active = new StyleState();
        public StyleState focused = new StyleState();
        public StyleState onNormal = new StyleState();
        public StyleState onHover = new StyleState();
        public StyleState onActive = new StyleState();
        public StyleState onFocused = new StyleState();
        public EdgeOffsets border = new EdgeOffsets();
        [SerializeField]
        private EdgeOffsets m_Padding = new EdgeOffsets();
        [SerializeField]
        private EdgeOffsets m_Margin = new EdgeOffsets();
        public EdgeOffsets overflow = new EdgeOffsets();
        public Font font;
        // 0 image left of the text, 1 image above it, 2 image only, 3 text only.
        public int imagePosition;
        // Row (top, middle, bottom) times 3 plus column (left, centre, right).
        public int alignment;
        public bool wordWrap;
        // 0: text may overflow the content area; other values clip to it.
        public int clipping = 1;
        [SerializeField]
        private Vector2 m_ContentOffset;
        [SerializeField]
        private Vector2 m_ClipOffset;
        [SerializeField]
        private float m_FixedWidth;    // 0: not fixed
        [SerializeField]
        private float m_FixedHeight;
        public int fontSize;        // 0: the font's own size
        public int fontStyle;
        // Read by the automatic layout only; the native copy has no such fields.
        [SerializeField]
        private bool m_StretchWidth = true;
        [SerializeField]
        private bool m_StretchHeight;

        // Drawn with focus only while true (windows set it per window).
        internal static bool keyboardFocusVisible = true;
        private static readonly GUIStyle s_None = new GUIStyle();

        public GUIStyle()
        {
            Init();
            ClaimParts();
            ApplyToNativeCache();
        }

        ~GUIStyle()
        {
            Cleanup();
        }

        // The style that stands for no style at all (compared by identity).
        public static GUIStyle GetEmptyStyle()
        {
            return s_None;
        }

        public string name
        {
            get { return m_Name; }
            set { m_Name = value; }
        }

        public StyleState normal
        {
            get { return m_Normal; }
        }

        public EdgeOffsets padding
        {
            get { return m_Padding; }
        }

        public EdgeOffsets margin
        {
            get { return m_Margin; }
        }

        public float fixedWidth
        {
            get { return m_FixedWidth; }
        }

        public float fixedHeight
        {
            get { return m_FixedHeight; }
        }

        public Vector2 contentOffset
        {
            internal get { return m_ContentOffset; }
            set
            {
                m_ContentOffset = value;
                ApplyToNativeCache();
            }
        }

        public Vector2 clipOffset
        {
            internal get { return m_ClipOffset; }
            set
            {
                m_ClipOffset = value;
                ApplyToNativeCache();
            }
        }

        public bool stretchWidth
        {
            get { return m_StretchWidth; }
            set
            {
                m_StretchWidth = value;
                ApplyToNativeCache();
            }
        }

        public bool stretchHeight
        {
            get { return m_StretchHeight; }
            set
            {
                m_StretchHeight = value;
                ApplyToNativeCache();
            }
        }

        // The line height of the style's font, rounded half to even.
        public float lineHeight
        {
            get { return (float)Math.Round(Internal_GetLineHeight(m_Ptr), MidpointRounding.ToEven); }
        }

        // Makes the style the owner of its states and offsets, so their
        // setters refresh this style's native copy.
        public void ClaimParts()
        {
            StyleState[] states = { m_Normal, hover, active, focused, onNormal, onHover, onActive, onFocused };
            foreach (StyleState state in states) {
                if (state != null)
                    state.owner = this;
            }
            EdgeOffsets[] offsets = { border, m_Padding, m_Margin, overflow };
            foreach (EdgeOffsets offset in offsets) {
                if (offset != null)
                    offset.m_SourceStyle = this;
            }
        }

        public void ApplyToNativeCache()
        {
            Internal_ApplyToCache(this);
        }

        // Called by the engine after it read the style's fields from data:
        // the parts are claimed again and the native copy refreshed.
        public void Apply()
        {
            if (m_Ptr == IntPtr.Zero)
                Init();
            ClaimParts();
            ApplyToNativeCache();
        }

        public override string ToString()
        {
            return string.Format("GUIStyle '{0}'", name);
        }

        // ---- Drawing ----

        public void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            DrawPacked(m_Ptr, position, null, null, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, GUIContent content, bool isHover, bool isActive, bool on,
                         bool hasKeyboardFocus)
        {
            DrawPacked(m_Ptr, position, content.text, content.image, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, GUIContent content, int controlID)
        {
            Draw(position, content, controlID, false);
        }

        // Draws for a control: hover, active and focus come from the mouse,
        // the mouse capture control and the keyboard focus control.
        public void Draw(Rect position, GUIContent content, int controlID, bool on)
        {
            Event evt = Event.currentEvent;
            bool inside = evt != null && position.Contains(evt.mousePosition);
            bool shown = inside && GUIClip.enabled;
            int captured = GUIUtility.mouseCaptureControl;
            bool isHover = shown && (captured == controlID || captured == 0);
            if (shown)
                GUIUtility.mouseUsed = true;
            bool isActive = controlID == captured && GUI.GetEnabled() && inside;
            bool hasKeyboardFocus =
                controlID == GUIUtility.keyboardFocusControl && GUI.GetEnabled() && keyboardFocusVisible;
            DrawPacked(m_Ptr, position, content.text, content.image, isHover, isActive, on, hasKeyboardFocus);
        }

        internal static void DrawPacked(IntPtr target, Rect position, string text, Texture image, bool isHover,
                                        bool isActive, bool on, bool hasKeyboardFocus)
        {
            Internal_DrawArguments arguments = new Internal_DrawArguments();
            arguments.text = text;
            arguments.image = image;
            arguments.target = target;
            arguments.position = position;
            Internal_Draw(ref arguments, isHover, isActive, on, hasKeyboardFocus);
        }

        // Draws the blinking text cursor (repaint events only).
        public void DrawCursor(Rect position, GUIContent content, int controlID, int characterIndex)
        {
            Event evt = Event.currentEvent;
            if (evt == null || evt.type != EventType.Repaint)
                return;
            ApplyToNativeCache();
            Color cursorColor = BlinkingCursorColor();
            INTERNAL_CALL_Internal_DrawCursor(m_Ptr, ref position, content.text, content.image, characterIndex,
                ref cursorColor);
        }

        public void DrawWithTextSelection(Rect position, GUIContent content, int controlID, int firstSelectedCharacter,
                                          int lastSelectedCharacter)
        {
            DrawWithTextSelection(position, content, controlID, firstSelectedCharacter, lastSelectedCharacter, false);
        }

        public void DrawWithTextSelection(Rect position, GUIContent content, int controlID, int firstSelectedCharacter,
                                          int lastSelectedCharacter, bool drawSelectionAsComposition)
        {
            Internal_DrawWithTextSelectionArguments arguments = new Internal_DrawWithTextSelectionArguments();
            arguments.target = m_Ptr;
            arguments.position = position;
            arguments.text = content.text;
            arguments.image = content.image;
            arguments.firstIndex = firstSelectedCharacter;
            arguments.lastIndex = lastSelectedCharacter;
            arguments.cursorColor = BlinkingCursorColor();
            float flashSpeed;
            Color cursorColor;
            Color selectionColor;
            GetCursorSettings(out flashSpeed, out cursorColor, out selectionColor);
            arguments.selectionColor = selectionColor;
            Event evt = Event.currentEvent;
            bool isHover = evt != null && position.Contains(evt.mousePosition);
            bool isActive = controlID == GUIUtility.mouseCaptureControl;
            bool hasKeyboardFocus = controlID == GUIUtility.keyboardFocusControl && keyboardFocusVisible;
            Internal_DrawWithTextSelection(ref arguments, isHover, isActive, false, hasKeyboardFocus,
                drawSelectionAsComposition);
        }

        // The cursor colour of the current skin while the cursor is shown,
        // transparent for the other half of each flash period.
        private static Color BlinkingCursorColor()
        {
            float flashSpeed;
            Color cursorColor;
            Color selectionColor;
            GetCursorSettings(out flashSpeed, out cursorColor, out selectionColor);
            double elapsed = (double)Time.realtimeSinceStartup - (double)Internal_GetCursorFlashOffset();
            if (flashSpeed == 0f || (elapsed % flashSpeed) / flashSpeed < 0.5)
                return cursorColor;
            return new Color(0f, 0f, 0f, 0f);
        }

        // The current skin's cursor settings: its flash speed (the engine's
        // default of 2 when negative), cursor colour and selection colour; the
        // engine's defaults while no skin is active.
        private static void GetCursorSettings(out float flashSpeed, out Color cursorColor, out Color selectionColor)
        {
            GUISkin skin = GUISkin.current;
            GUISettings settings = skin != null ? skin.settings : null;
            if (settings != null) {
                flashSpeed = settings.cursorFlashSpeed;
                cursorColor = settings.cursorColor;
                selectionColor = settings.selectionColor;
                return;
            }
            flashSpeed = 2f;
            cursorColor = Color.white;
            selectionColor = new Color(0.5f, 0.5f, 1f, 1f);
        }

        // ---- Measuring ----

        public Vector2 CalcSize(GUIContent content)
        {
            Vector2 size;
            Internal_CalcSize(m_Ptr, content.text, content.image, out size);
            return size;
        }

        public Vector2 GetCursorPixelPosition(Rect position, GUIContent content, int cursorStringIndex)
        {
            ApplyToNativeCache();
            Vector2 result;
            INTERNAL_CALL_Internal_GetCursorPixelPosition(m_Ptr, ref position, content.text, content.image,
                cursorStringIndex, out result);
            return result;
        }

        public int GetCursorStringIndex(Rect position, GUIContent content, Vector2 cursorPixelPosition)
        {
            ApplyToNativeCache();
            return INTERNAL_CALL_Internal_GetCursorStringIndex(m_Ptr, ref position, content.text, content.image,
                ref cursorPixelPosition);
        }

        // ---- Internal calls ----

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Cleanup();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_ApplyToCache(GUIStyle style);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetDefaultFont(Font font);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float Internal_GetLineHeight(IntPtr target);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float Internal_GetCursorFlashOffset();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_CalcSize(IntPtr target, string text, Texture image, out Vector2 size);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int INTERNAL_CALL_Internal_GetCursorStringIndex(IntPtr target, ref Rect position,
            string text, Texture image, ref Vector2 cursorPixelPosition);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_GetCursorPixelPosition(IntPtr target, ref Rect position,
            string text, Texture image, int cursorStringIndex, out Vector2 result);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_DrawCursor(IntPtr target, ref Rect position, string text,
            Texture image, int index, ref Color cursorColor);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Draw(ref Internal_DrawArguments arguments, bool isHover, bool isActive,
            bool on, bool hasKeyboardFocus);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_DrawWithTextSelection(ref Internal_DrawWithTextSelectionArguments arguments,
            bool isHover, bool isActive, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition);
    }
}
