using System.Collections.Generic;

namespace VeltoEngine
{
    // In-game windows: movable, focusable panels declared from OnGUI by ID,
    // whose functions place their controls in passes of their own. The engine
    // begins the windows pass among the behaviours' OnGUI calls (one window at
    // most gets an input event there) and the designated behaviour's end of
    // GUI ends it: the layout event runs and lays out every declared window,
    // the repaint event draws them back to front.
    public static partial class GUI
    {
        private static GUIWindowRegistry s_WindowRegistry = new GUIWindowRegistry();
        private static GUIWindowRegistry s_DefaultWindowRegistry;
        private static Dictionary<int, GUIWindowRegistry> s_KeyedWindowRegistries;
        private static int s_FocusedWindow = -1;
        // Set when a window is created, raised or lowered: the next press
        // renumbers the depths.
        private static bool s_WindowOrderChanged;
        private static GUIWindowRecord s_CurrentWindow;
        // Drag handles' states by their control IDs; kept apart from the
        // controls' state objects so that no other control's state is replaced.
        private static readonly Dictionary<int, GUIWindowDragState> s_DragStates =
            new Dictionary<int, GUIWindowDragState>();
        private static readonly Rect s_WholeWindow = new Rect(0f, 0f, 10000f, 10000f);

        // The pointer-located drag types beside presses, releases and drags.
        private const int kFirstLocatedDragType = 9;
        private const int kSecondLocatedDragType = 10;
        private const int kThirdLocatedDragType = 15;

        // The registry declarations use.
        internal static GUIWindowRegistry windowRegistry
        {
            get { return s_WindowRegistry; }
        }

        // The window that shows focus and gets key and other events; -1: none.
        internal static int focusedWindow
        {
            get { return s_FocusedWindow; }
            set { s_FocusedWindow = value; }
        }

        // The window whose function runs; null outside window functions.
        internal static GUIWindowRecord currentWindow
        {
            get { return s_CurrentWindow; }
            set { s_CurrentWindow = value; }
        }

        // ---- Declarations ----

        public static Rect DrawWindow(int id, Rect clientRect, GUIWindowCallback func, string text)
        {
            return DeclareWindow(id, clientRect, func, GUIContent.FromSharedText(text), s_Skin.windowStyle, true);
        }

        public static Rect DrawWindow(int id, Rect clientRect, GUIWindowCallback func, Texture image)
        {
            return DeclareWindow(id, clientRect, func, GUIContent.FromSharedImage(image), s_Skin.windowStyle, true);
        }

        public static Rect DrawWindow(int id, Rect clientRect, GUIWindowCallback func, GUIContent content)
        {
            return DeclareWindow(id, clientRect, func, content, s_Skin.windowStyle, true);
        }

        public static Rect DrawWindow(int id, Rect clientRect, GUIWindowCallback func, string text, GUIStyle style)
        {
            return DeclareWindow(id, clientRect, func, GUIContent.FromSharedText(text), style, true);
        }

        public static Rect DrawWindow(int id, Rect clientRect, GUIWindowCallback func, Texture image, GUIStyle style)
        {
            return DeclareWindow(id, clientRect, func, GUIContent.FromSharedImage(image), style, true);
        }

        public static Rect DrawWindow(int id, Rect clientRect, GUIWindowCallback func, GUIContent content,
                                      GUIStyle style)
        {
            return DeclareWindow(id, clientRect, func, content, style, true);
        }

        // Updates the window's record and returns the rectangle to pass next
        // time: the given one, unless a drag moved the window since the last
        // declaration. New windows start behind the existing ones.
        internal static Rect DeclareWindow(int id, Rect clientRect, GUIWindowCallback func, GUIContent content,
                                           GUIStyle style, bool forceRect)
        {
            GUIUtility.RequireGUIPass();
            GUIWindowRecord record = s_WindowRegistry.Get(id);
            if (record == null) {
                record = new GUIWindowRecord(id, s_WindowRegistry.count);
                s_WindowRegistry.Add(record);
                s_WindowOrderChanged = true;
            }
            if (!record.moved)
                record.rect = clientRect;
            record.moved = false;
            record.style = style ?? GUIStyle.GetEmptyStyle();   // no style: no frame
            record.title.text = content.text;
            record.title.image = content.image;
            record.title.tooltip = content.tooltip;
            record.SetFunction(func);
            record.used = true;
            record.enabled = GetEnabled();
            record.color = GetColor();
            record.backgroundColor = GetBackgroundColor();
            record.matrix = GetMatrix();
            record.skin = GetCurrentSkin();
            record.contentColor = GetContentColor();
            record.forceRect = forceRect;
            return record.rect;
        }

        // ---- Window operations ----

        // Inside a window function: the whole window drags it.
        public static void DragWindowArea()
        {
            DragWindowArea(s_WholeWindow);
        }

        // Inside a window function: the rectangle (in the window's coordinates)
        // is a handle that drags the window. The window moves by the pointer's
        // movement taken back through the window's GUI matrix.
        public static void DragWindowArea(Rect position)
        {
            GUIUtility.RequireGUIPass();
            GUIWindowRecord window = s_CurrentWindow;
            if (window == null) {
                Debug.LogError("GUI.DragWindowArea can only be called inside a window function.");
                return;
            }
            int id = GUIUtility.NextControlID(FocusKind.Passive);
            GUIWindowDragState drag = DragStateFor(id);
            Event evt = Event.currentEvent;
            switch (evt.TypeForControl(id)) {
            case EventType.PointerDown:
                if (position.Contains(evt.mousePosition) && GUIUtility.mouseCaptureControl == 0) {
                    GUIUtility.mouseCaptureControl = id;
                    evt.MarkUsed();
                    Vector3 origin = window.matrix.MultiplyPoint(new Vector3(window.rect.x, window.rect.y, 0f));
                    drag.dragStartPosition = GUIClip.GetAbsoluteMousePosition() - new Vector2(origin.x, origin.y);
                    drag.dragStartRect = window.rect;
                }
                break;
            case EventType.PointerUp:
                if (GUIUtility.mouseCaptureControl == id) {
                    GUIUtility.mouseCaptureControl = 0;
                    evt.MarkUsed();
                }
                break;
            case EventType.PointerDrag:
                if (GUIUtility.mouseCaptureControl == id) {
                    Vector2 corner = GUIClip.GetAbsoluteMousePosition() - drag.dragStartPosition;
                    Vector3 p = window.matrix.inverse.MultiplyPoint(new Vector3(corner.x, corner.y, 0f));
                    window.rect = new Rect(p.x, p.y, drag.dragStartRect.width, drag.dragStartRect.height);
                    window.moved = true;
                    evt.MarkUsed();
                }
                break;
            }
        }

        private static GUIWindowDragState DragStateFor(int controlID)
        {
            GUIWindowDragState drag;
            if (!s_DragStates.TryGetValue(controlID, out drag)) {
                drag = new GUIWindowDragState();
                s_DragStates[controlID] = drag;
            }
            return drag;
        }

        // Puts the window in front of all others.
        public static void RaiseWindow(int windowID)
        {
            GUIUtility.RequireGUIPass();
            GUIWindowRecord record = s_WindowRegistry.FindWindow(windowID);
            if (record == null)
                return;
            int front = 0;
            foreach (GUIWindowRecord other in s_WindowRegistry.records)
                front = Mathf.Min(front, other.depth);
            record.depth = front - 1;
            s_WindowOrderChanged = true;
        }

        // Puts the window behind all others.
        public static void LowerWindow(int windowID)
        {
            GUIUtility.RequireGUIPass();
            GUIWindowRecord record = s_WindowRegistry.FindWindow(windowID);
            if (record == null)
                return;
            int back = 0;
            foreach (GUIWindowRecord other in s_WindowRegistry.records)
                back = Mathf.Max(back, other.depth);
            record.depth = back + 1;
            s_WindowOrderChanged = true;
        }

        // Focuses the window of the ID (whether or not it exists).
        public static void FocusWindowByID(int windowID)
        {
            GUIUtility.RequireGUIPass();
            s_FocusedWindow = windowID;
        }

        public static void ClearWindowFocus()
        {
            GUIUtility.RequireGUIPass();
            s_FocusedWindow = -1;
        }

        // ---- Depth order ----

        // A new list of the records, front-most first; equal depths keep the
        // table's order.
        internal static List<GUIWindowRecord> GetWindowsByDepth()
        {
            List<GUIWindowRecord> windows = new List<GUIWindowRecord>(s_WindowRegistry.records);
            for (int i = 1; i < windows.Count; ++i) {
                GUIWindowRecord record = windows[i];
                int j = i - 1;
                for (; j >= 0 && windows[j].depth > record.depth; --j)
                    windows[j + 1] = windows[j];
                windows[j + 1] = record;
            }
            return windows;
        }

        // The front-most window whose rectangle holds the pointer; the GUI
        // matrix is left at the last window tested.
        internal static GUIWindowRecord FindWindowUnderMouse()
        {
            foreach (GUIWindowRecord record in GetWindowsByDepth()) {
                SetMatrix(record.matrix);
                if (record.rect.Contains(Event.currentEvent.mousePosition))
                    return record;
            }
            return null;
        }

        // ---- The windows pass (invoked by the engine) ----

        private static GUIWindowRegistry SelectWindowRegistry(int key)
        {
            if (key == 0) {
                if (s_DefaultWindowRegistry == null)
                    s_DefaultWindowRegistry = new GUIWindowRegistry();
                return s_DefaultWindowRegistry;
            }
            if (s_KeyedWindowRegistries == null)
                s_KeyedWindowRegistries = new Dictionary<int, GUIWindowRegistry>();
            GUIWindowRegistry registry;
            if (!s_KeyedWindowRegistries.TryGetValue(key, out registry)) {
                registry = new GUIWindowRegistry();
                s_KeyedWindowRegistries[key] = registry;
            }
            return registry;
        }

        // Gives an input event to one window at most: the one under the
        // pointer or the focused one. A press focuses the window it hits and
        // brings it to the front.
        private static void BeginWindows(Event evt, int skinMode, IDList idList, int registryKey)
        {
            AutoLayoutCache layout = AutoLayoutUtility.current;
            AutoLayoutGroup savedTop = layout.topLevel;
            Stack<AutoLayoutGroup> savedStack = layout.groupStack;
            AutoLayoutGroup savedWindows = layout.windows;
            s_WindowRegistry = SelectWindowRegistry(registryKey);
            Matrix4x4 savedMatrix = GetMatrix();
            Event current = Event.currentEvent;
            GUIWindowRecord target = null;
            int type = (int)current.type;
            switch (current.type) {
            case EventType.Layout:
                foreach (GUIWindowRecord record in s_WindowRegistry.records)
                    record.used = false;
                break;
            case EventType.PointerDown:
                target = FocusWindowUnderPress();
                break;
            case EventType.PointerUp:
            case EventType.PointerDrag:
                target = GUIUtility.mouseCaptureControl == 0 ? FindWindowUnderMouse()
                                                             : s_WindowRegistry.Get(s_FocusedWindow);
                break;
            case EventType.Repaint:
                return;
            default:
                if (type == kFirstLocatedDragType || type == kSecondLocatedDragType || type == kThirdLocatedDragType)
                    target = FindWindowUnderMouse();
                else
                    target = s_WindowRegistry.Get(s_FocusedWindow);
                break;
            }
            try {
                if (target != null) {
                    target.ApplyGUIState();
                    IDList remembered = GUIUtility.currentIDList;
                    GUIUtility.SelectIDList(idList, target.windowID, true, current.type == EventType.Layout, true);
                    try {
                        target.RunFunction();
                    } finally {
                        GUIUtility.SelectIDList(remembered, 0, false, current.type == EventType.Layout, false);
                    }
                }
                GUIUtility.SetDidGUIWindowsEatLastEvent(target != null && current.storedType == EventType.Used);
            } finally {
                SetMatrix(savedMatrix);
                layout.topLevel = savedTop;
                layout.groupStack = savedStack;
                layout.windows = savedWindows;
            }
        }

        // A press: the front-most window under it takes focus and depth -1;
        // then, when one was hit or the order changed, the depths become 0, 1,
        // 2... in depth order.
        private static GUIWindowRecord FocusWindowUnderPress()
        {
            s_FocusedWindow = -1;
            GUIWindowRecord hit = null;
            foreach (GUIWindowRecord record in GetWindowsByDepth()) {
                SetMatrix(record.matrix);
                if (record.rect.Contains(Event.currentEvent.mousePosition)) {
                    s_FocusedWindow = record.windowID;
                    record.depth = -1;
                    hit = record;
                    break;
                }
            }
            if (hit != null || s_WindowOrderChanged) {
                int depth = 0;
                foreach (GUIWindowRecord record in GetWindowsByDepth())
                    record.depth = depth++;
                s_WindowOrderChanged = false;
            }
            return hit;
        }

        // On the layout event every window declared in it runs and is laid
        // out (the others are forgotten); on repaint every window is drawn,
        // frame first, from back to front.
        internal static void EndWindows(IDList idList)
        {
            AutoLayoutCache layout = AutoLayoutUtility.current;
            AutoLayoutGroup savedTop = layout.topLevel;
            Stack<AutoLayoutGroup> savedStack = layout.groupStack;
            AutoLayoutGroup savedWindows = layout.windows;
            ResetGUIState();
            try {
                switch (Event.currentEvent.type) {
                case EventType.Layout:
                    LayOutWindows(idList);
                    break;
                case EventType.Repaint:
                    DrawWindows(idList);
                    break;
                }
            } finally {
                layout.topLevel = savedTop;
                layout.groupStack = savedStack;
                layout.windows = savedWindows;
            }
        }

        private static void LayOutWindows(IDList idList)
        {
            Dictionary<int, GUIWindowRecord> declared = new Dictionary<int, GUIWindowRecord>();
            IDList remembered = GUIUtility.currentIDList;
            foreach (GUIWindowRecord record in s_WindowRegistry.records) {
                if (!record.used)
                    continue;
                AutoLayoutOption[] options = null;
                if (record.forceRect)
                    options = new[] { AutoLayout.FixedWidth(record.rect.width),
                                      AutoLayout.FixedHeight(record.rect.height) };
                AutoLayoutUtility.BeginWindow(record.windowID, record.style, options);
                record.ApplyGUIState();
                bool isLayout = Event.currentEvent.type == EventType.Layout;
                GUIUtility.SelectIDList(idList, record.windowID, true, isLayout, true);
                record.RunFunction();
                AutoLayoutUtility.LayoutCurrent();
                declared[record.windowID] = record;
            }
            GUIUtility.SelectIDList(remembered, 0, false, Event.currentEvent.type == EventType.Layout, false);
            s_WindowRegistry.Replace(declared);
        }

        private static void DrawWindows(IDList idList)
        {
            List<GUIWindowRecord> windows = GetWindowsByDepth();
            windows.Reverse();
            IDList remembered = GUIUtility.currentIDList;
            foreach (GUIWindowRecord record in windows) {
                record.ApplyGUIState();
                bool over = record.rect.Contains(Event.currentEvent.mousePosition);
                if (record.style != GUIStyle.GetEmptyStyle())
                    record.style.Draw(record.rect, record.title, over, false, s_FocusedWindow == record.windowID,
                                      false);
                if (over)
                    GUIUtility.mouseUsed = true;
                bool isLayout = Event.currentEvent.type == EventType.Layout;
                GUIUtility.SelectIDList(idList, record.windowID, true, isLayout, true);
                record.RunFunction();
            }
            GUIUtility.SelectIDList(remembered, 0, false, Event.currentEvent.type == EventType.Layout, false);
        }
    }
}
