using System;
using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // The immediate-mode GUI that scripts draw from OnGUI: the state all
    // controls share (current skin, tint colours, enabled and changed flags,
    // GUI matrix and depth, tooltips) and the basic controls (labels,
    // textures, boxes, buttons and repeat buttons). Every control both draws
    // (on repaint events) and handles input for its control ID. The other
    // control families and the in-game windows are in the GUI.*.cs files.
    public static partial class GUI
    {
        private static GUISkin s_Skin;
        private static Color s_Color = Color.white;
        private static Color s_BackgroundColor = Color.white;
        private static Color s_ContentColor = Color.white;
        private static bool s_Enabled = true;
        private static bool s_Changed;
        private static string s_AssignedTooltip = "";
        private static string s_LastHoverTooltip = "";
        private static string s_HoverTooltip = "";
        private static Rect s_TooltipRect;

        // Control-ID hints of the control kinds.
        internal static readonly int boxHint = "Box".GetHashCode();
        internal static readonly int buttonHint = "Button".GetHashCode();
        internal static readonly int repeatButtonHint = "repeatButton".GetHashCode();
        internal static readonly int toggleHint = "Toggle".GetHashCode();
        internal static readonly int buttonGridHint = "ButtonGrid".GetHashCode();
        internal static readonly int sliderHint = "Slider".GetHashCode();
        internal static readonly int groupHint = "Group".GetHashCode();
        internal static readonly int scrollAreaHint = "scrollView".GetHashCode();

        // The repeating scrollbar buttons' timing (used by the scrollbars).
        internal static float scrollStepSize = 10f;
        internal static int scrollControlID;
        private static DateTime s_NextScrollStepTime = WallClock.now;
        private static int s_ScrollTroughSide;
        // The text field that opened the on-screen keyboard last.
        internal static int hotTextField = -1;

        // ---- Shared state ----

        // The skin whose styles the controls without a style argument use.
        public static GUISkin GetCurrentSkin()
        {
            GUIUtility.RequireGUIPass();
            return s_Skin;
        }

        // A null or destroyed skin selects the built-in one.
        public static void SetCurrentSkin(GUISkin newSkin)
        {
            GUIUtility.RequireGUIPass();
            if (!newSkin)
                newSkin = GUIUtility.CurrentBuiltinSkin();
            s_Skin = newSkin;
            if (newSkin != null)
                newSkin.Activate();
        }

        // The global tint of everything the GUI draws.
        public static Color GetColor()
        {
            return s_Color;
        }

        public static void SetColor(Color color)
        {
            s_Color = color;
            UpdateColors();
        }

        // The tint of style backgrounds.
        public static Color GetBackgroundColor()
        {
            return s_BackgroundColor;
        }

        public static void SetBackgroundColor(Color color)
        {
            s_BackgroundColor = color;
            UpdateColors();
        }

        // The tint of style contents (text and images).
        public static Color GetContentColor()
        {
            return s_ContentColor;
        }

        public static void SetContentColor(Color color)
        {
            s_ContentColor = color;
            UpdateColors();
        }

        // While false, controls ignore input and draw as disabled.
        public static bool GetEnabled()
        {
            return s_Enabled;
        }

        public static void SetEnabled(bool enabled)
        {
            s_Enabled = enabled;
            Internal_SetEnabled(enabled);
        }

        // Set when the user changed a control's value during the pass.
        public static bool GetChanged()
        {
            return s_Changed;
        }

        public static void SetChanged(bool changed)
        {
            s_Changed = changed;
        }

        // The GUI matrix of the running pass (identity at its start).
        public static Matrix4x4 GetMatrix()
        {
            return GUIClip.GetMatrix();
        }

        public static void SetMatrix(Matrix4x4 matrix)
        {
            Event evt = Event.currentEvent;
            GUIClip.SetMatrix(evt, evt.type, matrix);
        }

        // The tooltip of the control under the pointer, or the one set.
        public static string GetTooltip()
        {
            if (s_HoverTooltip.Length != 0)
                return s_HoverTooltip;
            if (s_AssignedTooltip.Length != 0)
                return s_AssignedTooltip;
            return s_LastHoverTooltip;
        }

        public static void SetTooltip(string tooltip)
        {
            string text = tooltip ?? "";
            s_LastHoverTooltip = text;
            s_AssignedTooltip = text;
            s_HoverTooltip = text;
        }

        public static string GetHoverTooltip()
        {
            return s_HoverTooltip;
        }

        public static Rect GetTooltipRect()
        {
            return s_TooltipRect;
        }

        public static void SetTooltipRect(Rect rect)
        {
            s_TooltipRect = rect;
        }

        public static DateTime GetNextScrollStepTime()
        {
            return s_NextScrollStepTime;
        }

        public static void SetNextScrollStepTime(DateTime time)
        {
            s_NextScrollStepTime = time;
        }

        public static int GetScrollTroughSide()
        {
            return s_ScrollTroughSide;
        }

        public static void SetScrollTroughSide(int side)
        {
            s_ScrollTroughSide = side;
        }

        internal static void ClearLastHoverTooltip()
        {
            s_LastHoverTooltip = "";
        }

        // The state every pass starts with: white colours, the GUI enabled, no
        // tooltips.
        internal static void ResetGUIState()
        {
            s_Color = Color.white;
            s_BackgroundColor = Color.white;
            s_ContentColor = Color.white;
            SetEnabled(true);
            s_AssignedTooltip = "";
            s_HoverTooltip = "";
            UpdateColors();
        }

        private static void UpdateColors()
        {
            INTERNAL_CALL_Internal_UpdateColors(ref s_Color, ref s_BackgroundColor, ref s_ContentColor);
        }

        // ---- Labels ----

        public static void DrawLabel(Rect position, string text)
        {
            DrawLabel(position, GUIContent.FromSharedText(text), s_Skin.labelStyle);
        }

        public static void DrawLabel(Rect position, Texture image)
        {
            DrawLabel(position, GUIContent.FromSharedImage(image), s_Skin.labelStyle);
        }

        public static void DrawLabel(Rect position, GUIContent content)
        {
            DrawLabel(position, content, s_Skin.labelStyle);
        }

        public static void DrawLabel(Rect position, string text, GUIStyle style)
        {
            DrawLabel(position, GUIContent.FromSharedText(text), style);
        }

        public static void DrawLabel(Rect position, Texture image, GUIStyle style)
        {
            DrawLabel(position, GUIContent.FromSharedImage(image), style);
        }

        // Draws on repaint only; records the content's tooltip when the pointer
        // is over the label. Takes no control ID and uses no event.
        public static void DrawLabel(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            Event evt = Event.currentEvent;
            if (evt.type != EventType.Repaint)
                return;
            style.Draw(position, content, false, false, false, false);
            string text = content.tooltip;
            if (!string.IsNullOrEmpty(text) && position.Contains(evt.mousePosition)) {
                s_HoverTooltip = text;
                s_LastHoverTooltip = text;
                Vector2 corner = GUIUtility.GUIPointToScreen(new Vector2(position.x, position.y));
                s_TooltipRect = new Rect(corner.x, corner.y, position.width, position.height);
            }
        }

        // ---- Textures ----

        public static void DrawTextureInRect(Rect position, Texture image)
        {
            DrawTextureInRect(position, image, TextureFit.Stretch, true, 0f);
        }

        public static void DrawTextureInRect(Rect position, Texture image, TextureFit scaleMode)
        {
            DrawTextureInRect(position, image, scaleMode, true, 0f);
        }

        public static void DrawTextureInRect(Rect position, Texture image, TextureFit scaleMode, bool alphaBlend)
        {
            DrawTextureInRect(position, image, scaleMode, alphaBlend, 0f);
        }

        // Draws on repaint only, fitted by the scale mode; an image aspect of 0
        // takes the texture's own.
        public static void DrawTextureInRect(Rect position, Texture image, TextureFit scaleMode, bool alphaBlend,
            float imageAspect)
        {
            if (Event.currentEvent.type != EventType.Repaint)
                return;
            if (imageAspect == 0f)
                imageAspect = (float)image.width / image.height;
            InternalDrawTextureArguments arguments = new InternalDrawTextureArguments();
            if (!FitTexture(position, scaleMode, imageAspect, out arguments.screenRect, out arguments.sourceRect))
                return;
            arguments.texture = image;
            arguments.mat = alphaBlend ? blendMaterial : blitMaterial;
            arguments.color = s_Color;
            Graphics.DrawTexture(ref arguments);
        }

        // The screen and source rectangles of a texture fitted into the
        // position; false for an unknown mode.
        internal static bool FitTexture(Rect position, TextureFit scaleMode, float imageAspect, out Rect screen,
            out Rect source)
        {
            float targetAspect = position.width / position.height;
            screen = position;
            source = new Rect(0f, 0f, 1f, 1f);
            switch (scaleMode) {
            case TextureFit.Stretch:
                return true;
            case TextureFit.CropToFill:
                if (imageAspect < targetAspect) {
                    float s = imageAspect / targetAspect;
                    source = new Rect(0f, (1f - s) * 0.5f, 1f, s);
                } else {
                    float s = targetAspect / imageAspect;
                    source = new Rect(0.5f - s * 0.5f, 0f, s, 1f);
                }
                return true;
            case TextureFit.FitInside:
                if (imageAspect < targetAspect) {
                    float s = imageAspect / targetAspect;
                    screen = new Rect(position.x + position.width * (1f - s) * 0.5f, position.y, s * position.width,
                        position.height);
                } else {
                    float s = targetAspect / imageAspect;
                    screen = new Rect(position.x, position.y + position.height * (1f - s) * 0.5f, position.width,
                        s * position.height);
                }
                return true;
            default:
                return false;
            }
        }

        // ---- Boxes ----

        public static void DrawBox(Rect position, string text)
        {
            DrawBox(position, GUIContent.FromSharedText(text), s_Skin.boxStyle);
        }

        public static void DrawBox(Rect position, Texture image)
        {
            DrawBox(position, GUIContent.FromSharedImage(image), s_Skin.boxStyle);
        }

        public static void DrawBox(Rect position, GUIContent content)
        {
            DrawBox(position, content, s_Skin.boxStyle);
        }

        public static void DrawBox(Rect position, string text, GUIStyle style)
        {
            DrawBox(position, GUIContent.FromSharedText(text), style);
        }

        public static void DrawBox(Rect position, Texture image, GUIStyle style)
        {
            DrawBox(position, GUIContent.FromSharedImage(image), style);
        }

        public static void DrawBox(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            int id = GUIUtility.NextControlID(boxHint, FocusKind.Passive);
            if (Event.currentEvent.type == EventType.Repaint)
                style.Draw(position, content, id);
        }

        // ---- Buttons ----

        public static bool DrawButton(Rect position, string text)
        {
            return DrawButton(position, GUIContent.FromSharedText(text), s_Skin.buttonStyle);
        }

        public static bool DrawButton(Rect position, Texture image)
        {
            return DrawButton(position, GUIContent.FromSharedImage(image), s_Skin.buttonStyle);
        }

        public static bool DrawButton(Rect position, GUIContent content)
        {
            return DrawButton(position, content, s_Skin.buttonStyle);
        }

        public static bool DrawButton(Rect position, string text, GUIStyle style)
        {
            return DrawButton(position, GUIContent.FromSharedText(text), style);
        }

        public static bool DrawButton(Rect position, Texture image, GUIStyle style)
        {
            return DrawButton(position, GUIContent.FromSharedImage(image), style);
        }

        // True once, on the release that ends a press which started inside
        // the button, when the release is inside too.
        public static bool DrawButton(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            int id = GUIUtility.NextControlID(buttonHint, FocusKind.Default, position);
            Event evt = Event.currentEvent;
            EventType type = evt.TypeForControl(id);
            if (type == EventType.Repaint) {
                style.Draw(position, content, id);
                return false;
            }
            return EndsOwnPress(evt, type, id, position) && position.Contains(evt.mousePosition);
        }

        // The pointer of a button-like control: a press inside takes the mouse
        // capture, a drag while captured is used, and so is the release of the
        // capture, for which the result is true.
        internal static bool EndsOwnPress(Event evt, EventType type, int id, Rect position)
        {
            switch (type) {
            case EventType.PointerDown:
                if (position.Contains(evt.mousePosition)) {
                    GUIUtility.mouseCaptureControl = id;
                    evt.MarkUsed();
                }
                return false;
            case EventType.PointerUp:
                if (GUIUtility.mouseCaptureControl != id)
                    return false;
                GUIUtility.mouseCaptureControl = 0;
                evt.MarkUsed();
                return true;
            case EventType.PointerDrag:
                if (GUIUtility.mouseCaptureControl == id)
                    evt.MarkUsed();
                return false;
            default:
                return false;
            }
        }

        // ---- Repeat buttons ----

        public static bool DrawRepeatButton(Rect position, string text)
        {
            return RepeatButtonCore(position, GUIContent.FromSharedText(text), s_Skin.buttonStyle, FocusKind.Default);
        }

        public static bool DrawRepeatButton(Rect position, Texture image)
        {
            return RepeatButtonCore(position, GUIContent.FromSharedImage(image), s_Skin.buttonStyle, FocusKind.Default);
        }

        public static bool DrawRepeatButton(Rect position, GUIContent content)
        {
            return RepeatButtonCore(position, content, s_Skin.buttonStyle, FocusKind.Default);
        }

        public static bool DrawRepeatButton(Rect position, string text, GUIStyle style)
        {
            return RepeatButtonCore(position, GUIContent.FromSharedText(text), style, FocusKind.Default);
        }

        public static bool DrawRepeatButton(Rect position, Texture image, GUIStyle style)
        {
            return RepeatButtonCore(position, GUIContent.FromSharedImage(image), style, FocusKind.Default);
        }

        public static bool DrawRepeatButton(Rect position, GUIContent content, GUIStyle style)
        {
            return RepeatButtonCore(position, content, style, FocusKind.Default);
        }

        // True on every repaint while held with the pointer over it, and once
        // more on the release inside it.
        internal static bool RepeatButtonCore(Rect position, GUIContent content, GUIStyle style, FocusKind focus)
        {
            GUIUtility.RequireGUIPass();
            int id = GUIUtility.NextControlID(repeatButtonHint, focus, position);
            Event evt = Event.currentEvent;
            switch (evt.TypeForControl(id)) {
            case EventType.PointerDown:
                if (position.Contains(evt.mousePosition)) {
                    GUIUtility.mouseCaptureControl = id;
                    evt.MarkUsed();
                }
                return false;
            case EventType.PointerUp:
                if (GUIUtility.mouseCaptureControl != id)
                    return false;
                GUIUtility.mouseCaptureControl = 0;
                evt.MarkUsed();
                return position.Contains(evt.mousePosition);
            case EventType.Repaint:
                style.Draw(position, content, id);
                return id == GUIUtility.mouseCaptureControl && position.Contains(evt.mousePosition);
            default:
                return false;
            }
        }

        // ---- Engine calls ----

        // The GUI depth of the behaviour whose OnGUI runs: lower depths are in front.
        public static extern int depth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Draws textures with alpha blending.
        internal static extern Material blendMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Copies textures without blending.
        internal static extern Material blitMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Makes the texture that clips GUI drawing to the innermost clip
        // rectangle (once; the GUI materials make it on first use too).
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InitializeGUIClipTexture();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetEnabled(bool enabled);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_UpdateColors(ref Color color, ref Color backgroundColor,
            ref Color contentColor);
    }
}
