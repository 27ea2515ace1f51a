using System;
using System.Collections.Generic;

namespace VeltoEngine
{
    // Clip groups and scroll areas: a group makes a rectangle the origin and
    // clip of the controls up to its end call; a scroll area shows a larger
    // view rectangle through a smaller one, with scrollbars where the view
    // does not fit and the mouse wheel scrolling it. Every begin must meet its
    // end in the same OnGUI call on every event: each pushes and pops a clip.
    public static partial class GUI
    {
        // The states of the scroll areas open now, innermost on top. A GUI pass
        // starts with it empty, so an end call skipped by an exception leaves
        // nothing behind for the next pass.
        private static readonly Stack<GUIScrollAreaState> s_ScrollAreas = new Stack<GUIScrollAreaState>();
        // Wheel delta to scroll units.
        private const float kWheelScrollStep = 20f;

        // ---- Clip groups ----

        public static void BeginClipGroup(Rect position)
        {
            BeginClipGroup(position, GUIContent.blankContent, GUIStyle.GetEmptyStyle());
        }

        public static void BeginClipGroup(Rect position, string text)
        {
            BeginClipGroup(position, GUIContent.FromSharedText(text), GUIStyle.GetEmptyStyle());
        }

        public static void BeginClipGroup(Rect position, Texture image)
        {
            BeginClipGroup(position, GUIContent.FromSharedImage(image), GUIStyle.GetEmptyStyle());
        }

        public static void BeginClipGroup(Rect position, GUIContent content)
        {
            BeginClipGroup(position, content, GUIStyle.GetEmptyStyle());
        }

        public static void BeginClipGroup(Rect position, GUIStyle style)
        {
            BeginClipGroup(position, GUIContent.blankContent, style);
        }

        public static void BeginClipGroup(Rect position, string text, GUIStyle style)
        {
            BeginClipGroup(position, GUIContent.FromSharedText(text), style);
        }

        public static void BeginClipGroup(Rect position, Texture image, GUIStyle style)
        {
            BeginClipGroup(position, GUIContent.FromSharedImage(image), style);
        }

        // A group with content or a style draws it on repaint; a group with
        // neither draws nothing.
        public static void BeginClipGroup(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            int id = GUIUtility.NextControlID(groupHint, FocusKind.Passive);
            if (!ReferenceEquals(content, GUIContent.blankContent) ||
                !ReferenceEquals(style, GUIStyle.GetEmptyStyle())) {
                Event evt = Event.currentEvent;
                if (evt.type == EventType.Repaint)
                    style.Draw(position, content, id);
                else if (position.Contains(evt.mousePosition))
                    GUIUtility.mouseUsed = true;
            }
            GUIClip.Push(position);
        }

        public static void EndClipGroup()
        {
            Event evt = Event.currentEvent;
            GUIClip.Pop(evt, evt.type);
        }

        // ---- Scroll areas ----

        public static Vector2 BeginScrollArea(Rect position, Vector2 scrollPosition, Rect viewRect)
        {
            GUISkin skin = GetCurrentSkin();
            return BeginScrollAreaImpl(position, scrollPosition, viewRect, false, false,
                                       skin.horizontalScrollbarStyle, skin.verticalScrollbarStyle,
                                       skin.scrollViewStyle);
        }

        public static Vector2 BeginScrollArea(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              bool alwaysShowHorizontal, bool alwaysShowVertical)
        {
            GUISkin skin = GetCurrentSkin();
            return BeginScrollAreaImpl(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                                       skin.horizontalScrollbarStyle, skin.verticalScrollbarStyle,
                                       skin.scrollViewStyle);
        }

        public static Vector2 BeginScrollArea(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            GUISkin skin = GetCurrentSkin();
            return BeginScrollAreaImpl(position, scrollPosition, viewRect, false, false, horizontalScrollbar,
                                       verticalScrollbar, skin.scrollViewStyle);
        }

        public static Vector2 BeginScrollArea(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            return BeginScrollAreaImpl(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                                       horizontalScrollbar, verticalScrollbar, null);
        }

        public static Vector2 BeginScrollArea(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar,
                                              GUIStyle background)
        {
            return BeginScrollAreaImpl(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                                       horizontalScrollbar, verticalScrollbar, background);
        }

        // Returns the scroll position to draw the content with. A bar shows when
        // its flag says so or the view is strictly larger than the space left;
        // the space the other bar takes is counted once. A missing background
        // counts as the empty style.
        internal static Vector2 BeginScrollAreaImpl(Rect position, Vector2 scrollPosition, Rect viewRect,
                                                    bool alwaysShowHorizontal, bool alwaysShowVertical,
                                                    GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar,
                                                    GUIStyle background)
        {
            GUIUtility.RequireGUIPass();
            int id = GUIUtility.NextControlID(scrollAreaHint, FocusKind.Passive);
            GUIScrollAreaState state =
                (GUIScrollAreaState)GUIUtility.ObtainStateObject(typeof(GUIScrollAreaState), id);
            if (state.applyScroll) {
                scrollPosition = state.scrollPosition;
                state.applyScroll = false;
            }
            GUIStyle h = horizontalScrollbar;
            GUIStyle v = verticalScrollbar;
            state.position = position;
            state.scrollPosition = scrollPosition;
            state.viewportRect = new Rect(viewRect.x, viewRect.y, position.width - v.fixedWidth + v.margin.left,
                                          position.height - h.fixedHeight + h.margin.top);
            s_ScrollAreas.Push(state);

            Rect clip = position;
            Event evt = Event.currentEvent;
            EventType type = evt.type;
            if (type == EventType.Layout) {
                TakeScrollbarIDs();
                TakeScrollbarIDs();
            } else if (type != EventType.Used) {
                scrollPosition = ScrollBars(position, scrollPosition, viewRect, alwaysShowHorizontal,
                                            alwaysShowVertical, h, v, background, ref clip);
            }
            GUIClip.Push(clip, new Vector2(Mathf.Round(-scrollPosition.x - viewRect.x),
                                           Mathf.Round(-scrollPosition.y - viewRect.y)));
            return scrollPosition;
        }

        // Decides which bars show, shrinks the clip by them, draws the
        // background and runs the bars.
        private static Vector2 ScrollBars(Rect position, Vector2 scroll, Rect viewRect, bool alwaysH, bool alwaysV,
                                          GUIStyle h, GUIStyle v, GUIStyle background, ref Rect clip)
        {
            float hSpace = h.fixedHeight + h.margin.top;
            float vSpace = v.fixedWidth + v.margin.left;
            bool needH = alwaysH;
            bool needV = alwaysV;
            if (needH || viewRect.width > clip.width) {
                clip.height -= hSpace;
                needH = true;
            }
            if (needV || viewRect.height > clip.height) {
                clip.width -= vSpace;
                needV = true;
                if (!needH && viewRect.width > clip.width) {
                    clip.height -= hSpace;
                    needH = true;
                }
            }
            Event evt = Event.currentEvent;
            GUIStyle empty = GUIStyle.GetEmptyStyle();
            if (evt.type == EventType.Repaint && background != null && !ReferenceEquals(background, empty))
                background.Draw(position, position.Contains(evt.mousePosition), false, needH && needV, false);
            if (needH && !ReferenceEquals(h, empty)) {
                Rect bar = new Rect(position.x, position.yMax - h.fixedHeight, clip.width, h.fixedHeight);
                scroll.x = DrawHorizontalScrollbar(bar, scroll.x, clip.width, 0f, viewRect.width, h);
            } else {
                TakeScrollbarIDs();
                scroll.x = 0f;
            }
            if (needV) {
                Rect bar = new Rect(clip.xMax + v.margin.left, clip.y, v.fixedWidth, clip.height);
                scroll.y = DrawVerticalScrollbar(bar, scroll.y, clip.height, 0f, viewRect.height, v);
            } else {
                scroll.y = 0f;
                TakeScrollbarIDs();
            }
            return scroll;
        }

        // The IDs a scrollbar takes (its track and two buttons), taken where
        // the bar is not shown so that later controls keep their IDs.
        private static void TakeScrollbarIDs()
        {
            GUIUtility.NextControlID(sliderHint, FocusKind.Passive);
            GUIUtility.NextControlID(repeatButtonHint, FocusKind.Passive);
            GUIUtility.NextControlID(repeatButtonHint, FocusKind.Passive);
        }

        // Closes the innermost scroll area; a wheel event over it scrolls it by
        // 20 units a step (the next begin call's scrollbars clamp the result).
        public static void EndScrollArea()
        {
            if (s_ScrollAreas.Count == 0)
                throw new InvalidOperationException("EndScrollArea was called with no scroll area open.");
            GUIScrollAreaState state = s_ScrollAreas.Peek();
            GUIUtility.RequireGUIPass();
            Event evt = Event.currentEvent;
            GUIClip.Pop(evt, evt.type);
            s_ScrollAreas.Pop();
            if (evt.type == EventType.Scroll && state.position.Contains(evt.mousePosition)) {
                state.scrollPosition += evt.delta * kWheelScrollStep;
                state.applyScroll = true;
                evt.MarkUsed();
            }
        }

        // The state of the innermost open scroll area, or null.
        internal static GUIScrollAreaState GetTopScrollAreaState()
        {
            return s_ScrollAreas.Count != 0 ? s_ScrollAreas.Peek() : null;
        }

        // Scrolls the innermost open scroll area to show a rectangle given in
        // the current clip's coordinates; nothing when none is open.
        public static void RevealInScrollArea(Rect position)
        {
            if (s_ScrollAreas.Count == 0)
                return;
            s_ScrollAreas.Peek().Reveal(GUIClip.Unclip(position));
        }

        internal static int openScrollAreaCount
        {
            get { return s_ScrollAreas.Count; }
        }

        internal static void ClearScrollAreas()
        {
            s_ScrollAreas.Clear();
        }
    }
}
