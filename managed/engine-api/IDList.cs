using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VeltoEngine
{
    // The control IDs of one GUI pass owner (a behaviour's OnGUI, or the
    // in-game windows) over the engine's native list, which hands out the same
    // IDs for the same hints in every pass. Beside the IDs it keeps the
    // per-control state objects, the named controls and the list's
    // keyboard-focusable IDs of the latest key-down passes.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class IDList
    {
        private IntPtr m_Ptr;   // the native list; cleared when its owner goes
        private List<int> m_KeyboardFocusableIDs;

        private static Dictionary<int, object> s_StateObjects = new Dictionary<int, object>();
        private static Dictionary<string, NamedControl> s_NamedControls = new Dictionary<string, NamedControl>();
        private static string s_PendingControlName;

        public IDList(IntPtr nativeList)
        {
            m_Ptr = nativeList;
            m_KeyboardFocusableIDs = new List<int>();
        }

        // The keyboard-focusable IDs handed out in key-down passes since the
        // list's last layout pass, in order.
        public List<int> keyboardFocusableIDs
        {
            get { return m_KeyboardFocusableIDs; }
        }

        internal static string pendingControlName
        {
            get { return s_PendingControlName; }
            set { s_PendingControlName = value; }
        }

        internal static Dictionary<string, NamedControl> namedControls
        {
            get { return s_NamedControls; }
        }

        public int NextControlID(int hint, FocusKind focus)
        {
            return NextControlID(hint, focus, GUIUtility.noPosition);
        }

        // -1 once the event is used; otherwise the ID of the hint, registered
        // under a pending name and, in key-down passes, recorded for keyboard
        // navigation.
        public int NextControlID(int hint, FocusKind focus, Rect position)
        {
            Event evt = Event.currentEvent;
            if (evt != null && evt.type == EventType.Used)
                return -1;
            int id = CalculateNextFromHintList(m_Ptr, hint);
            if (s_PendingControlName != null) {
                s_NamedControls[s_PendingControlName] = new NamedControl(id);
                s_PendingControlName = null;
            }
            if (evt == null || evt.type == EventType.Layout || evt.storedType != EventType.KeyDown || !GUI.GetEnabled())
                return id;
            if (GUIUtility.IsKeyboardFocusable(focus)) {
                m_KeyboardFocusableIDs.Add(id);
                GUIUtility.RecordTabCandidate(id);
            }
            GUIUtility.RecordPosition(id, position);
            return id;
        }

        // Back to the start of the list; a layout pass forgets the
        // keyboard-focusable IDs.
        public void BeginPass(bool clear)
        {
            ResetIdx(m_Ptr);
            if (clear)
                m_KeyboardFocusableIDs.Clear();
        }

        // The state object of exactly that type for the control, made when missing.
        public static object ObtainStateObject(Type type, int controlID)
        {
            object o;
            s_StateObjects.TryGetValue(controlID, out o);
            if (o == null || o.GetType() != type) {
                o = Activator.CreateInstance(type);
                s_StateObjects[controlID] = o;
            }
            return o;
        }

        // The control's state object when it is an instance of the type; null otherwise.
        public static object PeekStateObject(Type type, int controlID)
        {
            object o;
            if (!s_StateObjects.TryGetValue(controlID, out o) || o == null || !type.IsInstanceOfType(o))
                return null;
            return o;
        }

        public void SkipToControlID(int controlID)
        {
            Internal_SkipToControlID(m_Ptr, controlID);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int CalculateNextFromHintList(IntPtr nativeList, int hint);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SkipToControlID(IntPtr nativeList, int controlID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void ResetIdx(IntPtr nativeList);
    }
}
