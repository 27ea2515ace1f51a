using System;

namespace VeltoEngine
{
    // Scroll areas placed by the automatic layout: a scroll group measures the
    // content, takes the space the layout gives it and shows bars where the
    // content does not fit.
    public static partial class GUILayout
    {
        public static Vector2 BeginScrollView(Vector2 scrollPosition, params AutoLayoutOption[] options)
        {
            GUISkin skin = GUI.skin;
            return BeginScrollView(scrollPosition, false, false, skin.horizontalScrollbar, skin.verticalScrollbar,
                                   skin.scrollView, options);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal,
                                              bool alwaysShowVertical, params AutoLayoutOption[] options)
        {
            GUISkin skin = GUI.skin;
            return BeginScrollView(scrollPosition, alwaysShowHorizontal, alwaysShowVertical,
                                   skin.horizontalScrollbar, skin.verticalScrollbar, skin.scrollView, options);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, GUIStyle horizontalScrollbar,
                                              GUIStyle verticalScrollbar, params AutoLayoutOption[] options)
        {
            return BeginScrollView(scrollPosition, false, false, horizontalScrollbar, verticalScrollbar,
                                   GUI.skin.scrollView, options);
        }

        // The content is laid out in the group's own coordinates, so the view
        // rectangle starts where the group does and is as large as the space
        // the group gave its content.
        public static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal,
                                              bool alwaysShowVertical, GUIStyle horizontalScrollbar,
                                              GUIStyle verticalScrollbar, GUIStyle background,
                                              params AutoLayoutOption[] options)
        {
            GUIUtility.RequireGUIPass();
            AutoLayoutScrollGroup group = BeginScrollGroup(background, options);
            if (Event.current.type == EventType.Layout) {
                group.horizontalScrollbar = horizontalScrollbar;
                group.verticalScrollbar = verticalScrollbar;
                group.needsHorizontalScrollbar = alwaysShowHorizontal;
                group.needsVerticalScrollbar = alwaysShowVertical;
            }
            Rect view = new Rect(group.rect.x, group.rect.y, group.clientWidth, group.clientHeight);
            return GUI.BeginScrollView(group.rect, scrollPosition, view, alwaysShowHorizontal, alwaysShowVertical,
                                       horizontalScrollbar, verticalScrollbar, background);
        }

        public static void EndScrollView()
        {
            AutoLayoutUtility.current.groupStack.Pop();
            GUI.EndScrollView();
        }

        // Opens a scroll group: made and added to the open group on a layout
        // event, taken back with its cursor rewound on the others.
        private static AutoLayoutScrollGroup BeginScrollGroup(GUIStyle style, AutoLayoutOption[] options)
        {
            AutoLayoutCache current = AutoLayoutUtility.current;
            AutoLayoutGroup parent = current.groupStack.Peek();
            AutoLayoutScrollGroup group;
            if (Event.current.type == EventType.Layout) {
                group = new AutoLayoutScrollGroup();
                group.style = style ?? GUIStyle.GetEmptyStyle();
                if (options != null)
                    group.ApplyLayoutOptions(options);
                parent.children.Add(group);
            } else {
                group = parent.GetNext() as AutoLayoutScrollGroup;
                if (group == null)
                    throw new ArgumentException("GUI layout groups differ from those of the layout event: a " +
                                                "scroll view must be begun and ended on every event.");
                group.RewindCursor();
            }
            current.groupStack.Push(group);
            return group;
        }
    }
}
