using System;

namespace VeltoEngine
{
    // Controls placed by the automatic layout instead of by rectangles. Each
    // control asks the open layout group for its rectangle: on a layout event
    // it adds an entry with its size request, and on every other event the
    // entries come back in the same order with the rectangles the layout gave
    // them. A control must therefore be called on every event, layout included.
    public static partial class GUILayout
    {
        // What a control gets on a layout event, before anything is placed.
        private static readonly Rect s_Unplaced = new Rect(0f, 0f, 1f, 1f);

        // The rectangle of the next entry of the open group.
        internal static Rect NextEntryRect(float minWidth, float maxWidth, float minHeight, float maxHeight,
                                           GUIStyle style, AutoLayoutOption[] options)
        {
            AutoLayoutGroup group = AutoLayoutUtility.current.groupStack.Peek();
            if (Event.current.type != EventType.Layout)
                return NextEntry(group).rect;
            AutoLayoutEntry entry = new AutoLayoutEntry(minWidth, maxWidth, minHeight, maxHeight, style);
            entry.ApplyLayoutOptions(options);
            group.children.Add(entry);
            return s_Unplaced;
        }

        // Opens a nested group (a scroll group when asked): made and added on a
        // layout event, taken back with its cursor rewound on the others.
        internal static AutoLayoutGroup BeginLayoutGroup(bool scroll, GUIStyle style, AutoLayoutOption[] options)
        {
            AutoLayoutCache current = AutoLayoutUtility.current;
            AutoLayoutGroup parent = current.groupStack.Peek();
            AutoLayoutGroup group;
            if (Event.current.type == EventType.Layout) {
                group = scroll ? new AutoLayoutScrollGroup() : new AutoLayoutGroup();
                group.style = style;
                if (options != null)
                    group.ApplyLayoutOptions(options);
                parent.children.Add(group);
            } else {
                group = NextEntry(parent) as AutoLayoutGroup;
                if (group == null || (group is AutoLayoutScrollGroup) != scroll)
                    throw new ArgumentException("GUI layout groups differ from those of the layout event: " +
                                                "a group must be begun and ended on every event.");
                group.RewindCursor();
            }
            current.groupStack.Push(group);
            return group;
        }

        internal static void EndLayoutGroup()
        {
            AutoLayoutUtility.current.groupStack.Pop();
        }

        private static AutoLayoutEntry NextEntry(AutoLayoutGroup group)
        {
            if (group.cursor >= group.children.Count)
                throw new ArgumentException("More GUI layout controls than in the layout event: a control must " +
                                            "be called on every event, layout included.");
            return group.children[group.cursor++];
        }
    }
}
