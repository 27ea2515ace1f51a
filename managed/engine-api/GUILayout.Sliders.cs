namespace VeltoEngine
{
    // Sliders and scrollbars placed by the automatic layout. Across the track
    // they take the track style's fixed size (or the thumb's when the track
    // has none); along it they stretch as the style says, unless options fix
    // their length.
    public static partial class GUILayout
    {
        public static float HorizontalSlider(float value, float leftValue, float rightValue,
                                             params AutoLayoutOption[] options)
        {
            GUISkin skin = GUI.skin;
            return HorizontalSlider(value, leftValue, rightValue, skin.horizontalSlider, skin.horizontalSliderThumb,
                                    options);
        }

        public static float HorizontalSlider(float value, float leftValue, float rightValue, GUIStyle slider,
                                             GUIStyle thumb, params AutoLayoutOption[] options)
        {
            Rect position = TrackRect(slider, thumb, true, options);
            return GUI.HorizontalSlider(position, value, leftValue, rightValue, slider, thumb);
        }

        public static float VerticalSlider(float value, float topValue, float bottomValue,
                                           params AutoLayoutOption[] options)
        {
            GUISkin skin = GUI.skin;
            return VerticalSlider(value, topValue, bottomValue, skin.verticalSlider, skin.verticalSliderThumb,
                                  options);
        }

        public static float VerticalSlider(float value, float topValue, float bottomValue, GUIStyle slider,
                                           GUIStyle thumb, params AutoLayoutOption[] options)
        {
            Rect position = TrackRect(slider, thumb, false, options);
            return GUI.VerticalSlider(position, value, topValue, bottomValue, slider, thumb);
        }

        public static float HorizontalScrollbar(float value, float size, float leftValue, float rightValue,
                                                params AutoLayoutOption[] options)
        {
            return HorizontalScrollbar(value, size, leftValue, rightValue, GUI.skin.horizontalScrollbar, options);
        }

        public static float HorizontalScrollbar(float value, float size, float leftValue, float rightValue,
                                                GUIStyle style, params AutoLayoutOption[] options)
        {
            Rect position = TrackRect(style, style, true, options);
            return GUI.HorizontalScrollbar(position, value, size, leftValue, rightValue, style);
        }

        public static float VerticalScrollbar(float value, float size, float topValue, float bottomValue,
                                              params AutoLayoutOption[] options)
        {
            return VerticalScrollbar(value, size, topValue, bottomValue, GUI.skin.verticalScrollbar, options);
        }

        public static float VerticalScrollbar(float value, float size, float topValue, float bottomValue,
                                              GUIStyle style, params AutoLayoutOption[] options)
        {
            Rect position = TrackRect(style, style, false, options);
            return GUI.VerticalScrollbar(position, value, size, topValue, bottomValue, style);
        }

        // The track's entry: fixed across the track, free along it.
        private static Rect TrackRect(GUIStyle track, GUIStyle thumb, bool horizontal, AutoLayoutOption[] options)
        {
            GUIUtility.RequireGUIPass();
            if (horizontal)
                return GetRect(track.fixedWidth, track.fixedHeight != 0f ? track.fixedHeight : thumb.fixedHeight,
                               track, options);
            return GetRect(track.fixedWidth != 0f ? track.fixedWidth : thumb.fixedWidth, track.fixedHeight, track,
                           options);
        }
    }
}
