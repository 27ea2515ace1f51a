using System;
using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Sliders and scrollbars: a track whose thumb maps a value range onto it;
    // a scrollbar's thumb has a size (the visible part of a scrolled view) and
    // a button at each end steps the value while held.
    public static partial class GUI
    {
        // Suffixes of the styles a scrollbar with a given style looks up in the
        // current skin, after the style's own name.
        private const string kThumbSuffix = "thumb";
        private const string kLeftButtonSuffix = "leftbutton";
        private const string kRightButtonSuffix = "rightbutton";
        private const string kUpButtonSuffix = "upbutton";
        private const string kDownButtonSuffix = "downbutton";
        // A held scroll button or track repeats this long after the press,
        // then at this interval.
        internal const double kScrollRepeatDelayMs = 250.0;
        internal const double kScrollRepeatIntervalMs = 30.0;

        // ---- Sliders ----

        public static float DrawHorizontalSlider(Rect position, float value, float leftValue, float rightValue)
        {
            GUIUtility.RequireGUIPass();
            return DrawHorizontalSlider(position, value, leftValue, rightValue, s_Skin.horizontalSliderStyle,
                                        s_Skin.horizontalSliderThumbStyle);
        }

        public static float DrawHorizontalSlider(Rect position, float value, float leftValue, float rightValue,
                                                 GUIStyle slider, GUIStyle thumb)
        {
            GUIUtility.RequireGUIPass();
            int id = GUIUtility.NextControlID(sliderHint, FocusKind.Default, position);
            return SliderCore(position, value, 0f, leftValue, rightValue, slider, thumb, true, id);
        }

        public static float DrawVerticalSlider(Rect position, float value, float topValue, float bottomValue)
        {
            GUIUtility.RequireGUIPass();
            return DrawVerticalSlider(position, value, topValue, bottomValue, s_Skin.verticalSliderStyle,
                                      s_Skin.verticalSliderThumbStyle);
        }

        public static float DrawVerticalSlider(Rect position, float value, float topValue, float bottomValue,
                                               GUIStyle slider, GUIStyle thumb)
        {
            GUIUtility.RequireGUIPass();
            int id = GUIUtility.NextControlID(sliderHint, FocusKind.Default, position);
            return SliderCore(position, value, 0f, topValue, bottomValue, slider, thumb, false, id);
        }

        internal static float SliderCore(Rect position, float value, float size, float start, float end,
                                         GUIStyle slider, GUIStyle thumb, bool horizontal, int id)
        {
            GUIUtility.RequireGUIPass();
            SliderHandler handler = new SliderHandler(position, value, size, start, end, slider, thumb, horizontal, id);
            return handler.Handle();
        }

        // ---- Scrollbars ----

        public static float DrawHorizontalScrollbar(Rect position, float value, float size, float leftValue,
                                                    float rightValue)
        {
            GUIUtility.RequireGUIPass();
            return ScrollbarCore(position, value, size, leftValue, rightValue, s_Skin.horizontalScrollbarStyle,
                                 s_Skin.horizontalScrollbarThumbStyle, s_Skin.horizontalScrollbarLeftButtonStyle,
                                 s_Skin.horizontalScrollbarRightButtonStyle, true);
        }

        public static float DrawHorizontalScrollbar(Rect position, float value, float size, float leftValue,
                                                    float rightValue, GUIStyle style)
        {
            return StyledScrollbar(position, value, size, leftValue, rightValue, style, kLeftButtonSuffix,
                                   kRightButtonSuffix, true);
        }

        public static float DrawVerticalScrollbar(Rect position, float value, float size, float topValue,
                                                  float bottomValue)
        {
            GUIUtility.RequireGUIPass();
            return ScrollbarCore(position, value, size, topValue, bottomValue, s_Skin.verticalScrollbarStyle,
                                 s_Skin.verticalScrollbarThumbStyle, s_Skin.verticalScrollbarUpButtonStyle,
                                 s_Skin.verticalScrollbarDownButtonStyle, false);
        }

        public static float DrawVerticalScrollbar(Rect position, float value, float size, float topValue,
                                                  float bottomValue, GUIStyle style)
        {
            return StyledScrollbar(position, value, size, topValue, bottomValue, style, kUpButtonSuffix,
                                   kDownButtonSuffix, false);
        }

        // A scrollbar whose thumb and buttons are the current skin's styles
        // named after its style plus the part's suffix.
        private static float StyledScrollbar(Rect position, float value, float size, float start, float end,
                                             GUIStyle style, string firstSuffix, string secondSuffix, bool horizontal)
        {
            GUIUtility.RequireGUIPass();
            GUISkin skin = s_Skin;
            return ScrollbarCore(position, value, size, start, end, style, ScrollbarPart(skin, style, kThumbSuffix),
                                 ScrollbarPart(skin, style, firstSuffix), ScrollbarPart(skin, style, secondSuffix),
                                 horizontal);
        }

        // The skin's style named after the scrollbar's style plus a suffix; a
        // missing one warns and gives the error style. The first look-up builds
        // the skin's style table, which is what names the slot styles.
        private static GUIStyle ScrollbarPart(GUISkin skin, GUIStyle style, string suffix)
        {
            skin.LookUpStyle(style.name);
            return skin.FindStyleByName(style.name + suffix);
        }

        // The track between the two buttons is a slider with a sized thumb;
        // each held button steps the value by scrollStepSize. The result is
        // clamped to the range less the thumb's size.
        internal static float ScrollbarCore(Rect position, float value, float size, float start, float end,
                                            GUIStyle slider, GUIStyle thumb, GUIStyle firstButton,
                                            GUIStyle secondButton, bool horizontal)
        {
            GUIUtility.RequireGUIPass();
            int id = GUIUtility.NextControlID(sliderHint, FocusKind.Passive, position);
            Rect track, first, second;
            if (horizontal) {
                float a = firstButton.fixedWidth;
                float b = secondButton.fixedWidth;
                track = new Rect(position.x + a, position.y, position.width - a - b, position.height);
                first = new Rect(position.x, position.y, a, position.height);
                second = new Rect(position.x + position.width - b, position.y, b, position.height);
            } else {
                float a = firstButton.fixedHeight;
                float b = secondButton.fixedHeight;
                track = new Rect(position.x, position.y + a, position.width, position.height - a - b);
                first = new Rect(position.x, position.y, position.width, a);
                second = new Rect(position.x, position.y + position.height - b, position.width, b);
            }
            value = SliderCore(track, value, size, start, end, slider, thumb, horizontal, id);
            bool wasPointerUp = Event.currentEvent.type == EventType.PointerUp;
            float direction = start < end ? 1f : -1f;
            if (ScrollButtonStep(id, first, firstButton))
                value -= scrollStepSize * direction;
            if (ScrollButtonStep(id, second, secondButton))
                value += scrollStepSize * direction;
            if (wasPointerUp && Event.currentEvent.type == EventType.Used)
                scrollControlID = 0;
            // A thumb larger than the range (a view smaller than its scroll
            // area) keeps the value at the low end rather than below it.
            if (start < end)
                return Mathf.Clamp(value, start, Math.Max(start, end - size));
            return Mathf.Clamp(value, end, Math.Max(end, start - size));
        }

        // Whether a held scrollbar button steps in this event: at once on the
        // first event it is held in, 250 ms later, then every 30 ms.
        internal static bool ScrollButtonStep(int scrollbarID, Rect position, GUIStyle style)
        {
            if (!RepeatButtonCore(position, GUIContent.blankContent, style, FocusKind.Passive))
                return false;
            bool result = false;
            bool first = scrollControlID != scrollbarID;
            scrollControlID = scrollbarID;
            DateTime now = WallClock.now;
            if (first) {
                result = true;
                s_NextScrollStepTime = now.AddMilliseconds(kScrollRepeatDelayMs);
            } else if (now >= s_NextScrollStepTime) {
                result = true;
                s_NextScrollStepTime = now.AddMilliseconds(kScrollRepeatIntervalMs);
            }
            if (result)
                s_Changed = true;
            if (Event.currentEvent.type == EventType.Repaint)
                InternalRepaintEditorWindow();
            return result;
        }

        // ---- Engine calls ----

        // Whether a press on a scrollbar's track moves it a page at a time.
        internal static extern bool usePageScrollbars
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Asks for another repaint while a held button or track repeats.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InternalRepaintEditorWindow();
    }
}
