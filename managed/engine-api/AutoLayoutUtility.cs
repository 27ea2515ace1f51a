using System.Collections;

namespace VeltoEngine
{
    // Automatic layout of GUI content described without rectangles. Every
    // behaviour and every window owns a layout cache; a layout event begins a
    // fresh tree in it, and at the end of that event the tree is measured and
    // placed. Other events reuse the tree of the latest layout event.
    public static class AutoLayoutUtility
    {
        private static readonly Hashtable s_BehaviourCaches = new Hashtable();
        private static readonly Hashtable s_WindowCaches = new Hashtable();
        // Aliases the references of the selected cache.
        public static readonly AutoLayoutCache current = new AutoLayoutCache();
        // An entry with this style (by identity) is a spacer.
        private static readonly GUIStyle s_SpacerStyle = new GUIStyle();

        internal static GUIStyle spacerStyle
        {
            get { return s_SpacerStyle; }
        }

        public static GUIStyle GetSpacerStyle()
        {
            s_SpacerStyle.stretchWidth = false;
            return s_SpacerStyle;
        }

        public static AutoLayoutCache SelectCache(int id, bool isWindow)
        {
            Hashtable table = isWindow ? s_WindowCaches : s_BehaviourCaches;
            AutoLayoutCache cache = (AutoLayoutCache)table[id];
            if (cache == null) {
                cache = new AutoLayoutCache();
                table[id] = cache;
            }
            current.topLevel = cache.topLevel;
            current.groupStack = cache.groupStack;
            current.windows = cache.windows;
            return cache;
        }

        public static void Begin(int instanceID)
        {
            AutoLayoutCache cache = SelectCache(instanceID, false);
            if (Event.currentEvent.type != EventType.Layout) {
                // The pass takes the placed entries again from the first.
                cache.topLevel.RewindCursor();
                return;
            }
            current.topLevel = cache.topLevel = new AutoLayoutGroup();
            current.groupStack.Clear();
            current.groupStack.Push(current.topLevel);
            current.windows = cache.windows = new AutoLayoutGroup();
        }

        public static void BeginWindow(int windowID, GUIStyle style, AutoLayoutOption[] options)
        {
            AutoLayoutCache cache = SelectCache(windowID, true);
            if (Event.currentEvent.type != EventType.Layout) {
                cache.topLevel.RewindCursor();
                return;
            }
            current.topLevel = cache.topLevel = new AutoLayoutGroup();
            current.topLevel.style = style;
            current.topLevel.windowID = windowID;
            if (options != null)
                current.topLevel.ApplyLayoutOptions(options);
            current.groupStack.Clear();
            current.groupStack.Push(current.topLevel);
            current.windows = cache.windows = new AutoLayoutGroup();
        }

        public static void Layout()
        {
            if (Event.currentEvent.type == EventType.Layout)
                LayoutCurrent();
        }

        public static void LayoutCurrent()
        {
            AutoLayoutGroup top = current.topLevel;
            if (top.windowID == -1) {
                top.MeasureWidth();
                top.PlaceHorizontal(0f, Mathf.Min(Screen.width, top.maxWidth));
                top.MeasureHeight();
                top.PlaceVertical(0f, Mathf.Min(Screen.height, top.maxHeight));
            } else {
                PlaceSingleGroup(top);
            }
            PlaceFreeGroup(current.windows);
        }

        // Every child (each a group) is laid out on its own.
        public static void PlaceFreeGroup(AutoLayoutGroup group)
        {
            foreach (AutoLayoutGroup child in group.children)
                PlaceSingleGroup(child);
            group.RewindCursor();
        }

        // Measured and placed where it is, its size clamped to the limits its
        // options gave it.
        public static void PlaceSingleGroup(AutoLayoutGroup group)
        {
            float keptMinWidth = group.minWidth;
            float keptMaxWidth = group.maxWidth;
            group.MeasureWidth();
            group.PlaceHorizontal(group.rect.x, Mathf.Clamp(group.maxWidth, keptMinWidth, keptMaxWidth));
            float keptMinHeight = group.minHeight;
            float keptMaxHeight = group.maxHeight;
            group.MeasureHeight();
            group.PlaceVertical(group.rect.y, Mathf.Clamp(group.maxHeight, keptMinHeight, keptMaxHeight));
        }
    }
}
