using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // The state the immediate-mode GUI controls share during a GUI pass and
    // between passes: the frame of every pass (the engine calls BeginGUI and
    // EndGUI around each OnGUI), control IDs from the current ID list, the
    // mouse capture and keyboard focus controls, keyboard-focus navigation
    // and a few pass services.
    public static class GUIUtility
    {
        // Passed as the position of control ID requests that have none.
        private static readonly Rect s_NoPosition = new Rect(0f, 0f, 1f, 1f);
        // The innermost scroll area around the keyboard focus control, recorded
        // with the control positions.
#pragma warning disable 414 // read by skins, which come later
        private static GUIScrollAreaState s_RecordedScrollView;
        private static Dictionary<int, Rect> s_ControlPositions = new Dictionary<int, Rect>();
        private static TabSearchState s_TabSearchState;
        private static int s_FirstCandidate;
        private static int s_PreviousCandidate;
        private static int s_NextCandidate;
        private static int s_LastCandidate;
        // The latest keyboard-focusable ID met in the search: where a backward
        // search wraps when no last candidate was recorded.
        private static int s_LastMet;
        private static IDList s_CurrentIDList;
        private static int s_MouseCaptureControl;
        private static int s_KeyboardFocusControl;
#pragma warning restore 414
        private static int s_SkinIndex;
        private static int s_CurrentScriptInstanceID;
        private static bool s_PassRunning;
        private static Vector2 s_ScreenOffset = Vector2.zero;

        internal static Rect noPosition
        {
            get { return s_NoPosition; }
        }

        // ---- The frame of a GUI pass (invoked by the engine) ----

        private static void BeginGUI(Event evt, int skinIndex, int instanceID, bool useLayout, IDList idList)
        {
            s_PassRunning = true;
            s_SkinIndex = skinIndex;
            s_CurrentScriptInstanceID = instanceID;
            GUI.ClearScrollAreas();
            GUI.SetCurrentSkin(null);
            Event.currentEvent = evt;
            GUI.ClearLastHoverTooltip();
            GUI.ResetGUIState();
            GUIClip.Begin(evt, evt.type);
            SelectIDList(idList, instanceID, false, evt.type == EventType.Layout, true);
            if (useLayout)
                AutoLayoutUtility.Begin(instanceID);
            GUI.SetChanged(false);
        }

        private static void EndGUI(bool layoutFlag, bool endWindows, IDList idList)
        {
            s_CurrentIDList = idList;
            try {
                Event evt = Event.currentEvent;
                if (layoutFlag && evt.type == EventType.Layout)
                    AutoLayoutUtility.Layout();
                if (endWindows)
                    GUI.EndWindows(GetInGameWindowsIDList());
                SelectIDList(idList, s_CurrentScriptInstanceID, false, false, true);
                GUIClip.End(evt.type);
            } finally {
                Event.currentEvent = null;
                Internal_ExitGUI();
                s_PassRunning = false;
                s_CurrentIDList = null;
            }
        }

        // True when the exception only ends the pass (an exit); the clip stack
        // is reset then. Anything else is left to the caller to report. Either
        // way the scroll areas the exception left open are forgotten.
        private static bool EndGUIFromException(Exception exception)
        {
            GUI.ClearScrollAreas();
            if (exception == null)
                return false;
            if (!(exception is GUIExitException) && !(exception.InnerException is GUIExitException))
                return false;
            try {
                GUIClip.EndThroughException();
            } finally {
                Internal_ExitGUI();
                s_PassRunning = false;
                s_CurrentIDList = null;
            }
            return true;
        }

        // ---- Control IDs ----

        public static int NextControlID(FocusKind focus)
        {
            return NextControlID(0, focus, s_NoPosition);
        }

        public static int NextControlID(int hint, FocusKind focus)
        {
            return NextControlID(hint, focus, s_NoPosition);
        }

        public static int NextControlID(GUIContent contents, FocusKind focus)
        {
            return NextControlID(contents.GetTextHint(), focus, s_NoPosition);
        }

        public static int NextControlID(FocusKind focus, Rect position)
        {
            return NextControlID(0, focus, position);
        }

        public static int NextControlID(GUIContent contents, FocusKind focus, Rect position)
        {
            return NextControlID(contents.GetTextHint(), focus, position);
        }

        // Raises NullReferenceException outside a GUI pass (no current list).
        public static int NextControlID(int hint, FocusKind focus, Rect position)
        {
            return s_CurrentIDList.NextControlID(hint, focus, position);
        }

        // ---- Control state ----

        public static int mouseCaptureControl
        {
            get { return s_MouseCaptureControl; }
            set { s_MouseCaptureControl = value; }
        }

        // Setting it tells the old and the new control's state objects, and
        // makes the behaviour whose pass runs the holder of keyboard focus.
        public static int keyboardFocusControl
        {
            get { return s_KeyboardFocusControl; }
            set
            {
                IKeyboardFocusListener old = (IKeyboardFocusListener)PeekStateObject(typeof(IKeyboardFocusListener),
                                                                                    s_KeyboardFocusControl);
                if (old != null)
                    old.OnLostKeyboardFocus();
                s_KeyboardFocusControl = value;
                SetKeyboardScriptInstanceID(s_CurrentScriptInstanceID);
                IKeyboardFocusListener gained = (IKeyboardFocusListener)PeekStateObject(
                    typeof(IKeyboardFocusListener), value);
                if (gained != null)
                    gained.OnGainedKeyboardFocus();
            }
        }

        public static int currentScriptInstanceID
        {
            get { return s_CurrentScriptInstanceID; }
        }

        // The list control IDs come from; null outside a pass.
        internal static IDList currentIDList
        {
            get { return s_CurrentIDList; }
        }

        public static object ObtainStateObject(Type type, int controlID)
        {
            return IDList.ObtainStateObject(type, controlID);
        }

        public static object PeekStateObject(Type type, int controlID)
        {
            return IDList.PeekStateObject(type, controlID);
        }

        // Makes the list and the layout cache of the behaviour or window
        // current and, with begin, starts a pass on the list (a layout pass
        // forgets its keyboard-focusable IDs).
        public static void SelectIDList(IDList idList, int instanceID, bool isWindow, bool isLayout, bool begin)
        {
            s_CurrentIDList = idList;
            AutoLayoutUtility.SelectCache(instanceID, isWindow);
            if (begin && idList != null)
                idList.BeginPass(isLayout);
        }

        public static void SkipToControlID(int controlID)
        {
            s_CurrentIDList.SkipToControlID(controlID);
        }

        public static bool IsKeyboardFocusable(FocusKind focus)
        {
            return focus == FocusKind.Keyboard || (int)focus > (int)FocusKind.Passive;
        }

        public static void ClearKeyboardRects()
        {
            s_ControlPositions.Clear();
            s_RecordedScrollView = null;
        }

        // ---- Named controls ----

        public static void SetNameOfNextControl(string name)
        {
            IDList.pendingControlName = name;
        }

        public static void FocusControlByName(string name)
        {
            NamedControl entry;
            if (name == null || !IDList.namedControls.TryGetValue(name, out entry))
                return;
            if (entry.controlID != s_KeyboardFocusControl)
                entry.Focus();
        }

        public static string FocusedControlName()
        {
            if (s_KeyboardFocusControl < 0)
                return "";
            foreach (KeyValuePair<string, NamedControl> pair in IDList.namedControls) {
                if (pair.Value.controlID == s_KeyboardFocusControl)
                    return pair.Key;
            }
            return "";
        }

        // ---- Keyboard-focus navigation ----

        private static void BeginTabControlSearch()
        {
            s_FirstCandidate = 0;
            s_PreviousCandidate = 0;
            s_NextCandidate = 0;
            s_LastCandidate = 0;
            s_LastMet = 0;
            s_TabSearchState = TabSearchState.BeforeFocused;
        }

        // Moves focus by the candidates met; a backward search with no last
        // candidate wraps to the last keyboard-focusable control met.
        private static void EndTabControlSearch(int direction)
        {
            if (s_TabSearchState == TabSearchState.None) {
                Debug.LogError("Tab search ended without a search begun; direction " + direction);
                return;
            }
            if (direction == 1) {
                Internal_SetKeyboardControl(s_TabSearchState == TabSearchState.AfterFocused ? s_NextCandidate
                                                                                           : s_FirstCandidate);
            } else if (direction == -1) {
                int target = s_TabSearchState == TabSearchState.BeforeFocused ? s_LastCandidate : s_PreviousCandidate;
                if (target == 0)
                    target = s_LastCandidate;
                if (target == 0)
                    target = s_LastMet;
                Internal_SetKeyboardControl(target);
            }
        }

        internal static void RecordTabCandidate(int id)
        {
            switch (s_TabSearchState) {
            case TabSearchState.BeforeFocused:
                if (s_FirstCandidate == 0)
                    s_FirstCandidate = id;
                if (id == s_KeyboardFocusControl)
                    s_TabSearchState = TabSearchState.AtFocused;
                else
                    s_PreviousCandidate = id;
                break;
            case TabSearchState.AtFocused:
                s_NextCandidate = id;
                s_TabSearchState = TabSearchState.AfterFocused;
                break;
            case TabSearchState.AfterFocused:
                s_LastCandidate = id;
                break;
            default:
                return;
            }
            s_LastMet = id;
        }

        internal static void RecordPosition(int id, Rect position)
        {
            if (position == s_NoPosition)
                return;
            if (id == s_KeyboardFocusControl)
                s_RecordedScrollView = GUI.GetTopScrollAreaState();
            s_ControlPositions[id] = position;
        }

        // The recorded screen rectangle of a control (key-down passes only).
        internal static bool TryGetControlPosition(int controlID, out Rect position)
        {
            return s_ControlPositions.TryGetValue(controlID, out position);
        }

        public static void MoveKeyboardFocus(int controlID, bool forward, bool handOver)
        {
            List<int> ids = s_CurrentIDList.keyboardFocusableIDs;
            int index = controlID == -1 ? -1 : ids.IndexOf(controlID);
            if (controlID != -1 && index < 0)
                index = ids.Count;
            if (index == -1)
                index = forward ? -1 : ids.Count;
            int target = forward ? index + 1 : index - 1;
            if (target >= ids.Count) {
                if (handOver)
                    SetKeyboardDirection(1);
                else if (ids.Count > 0)
                    keyboardFocusControl = ids[0];
            } else if (target < 0) {
                if (handOver)
                    SetKeyboardDirection(-1);
                else if (ids.Count > 0)
                    keyboardFocusControl = ids[ids.Count - 1];
            } else {
                keyboardFocusControl = ids[target];
            }
        }

        public static void HandleTabKeyInList()
        {
            Event evt = Event.currentEvent;
            if (evt.type != EventType.KeyDown || evt.keyCode != KeyCodes.Tab)
                return;
            if (s_CurrentIDList.keyboardFocusableIDs.Contains(s_KeyboardFocusControl))
                MoveKeyboardFocus(s_KeyboardFocusControl, !evt.shiftHeld, false);
        }

        // Moves focus on within the list and, when it moved to a control whose
        // position was recorded, scrolls the recorded scroll area to show it.
        public static void MoveKeyboardFocusAndReveal(bool forward)
        {
            int old = s_KeyboardFocusControl;
            MoveKeyboardFocus(old, forward, true);
            Rect position;
            if (s_KeyboardFocusControl != old && s_RecordedScrollView != null &&
                s_ControlPositions.TryGetValue(s_KeyboardFocusControl, out position))
                s_RecordedScrollView.Reveal(position);
        }

        // ---- Pass services ----

        // ---- Built-in skins ----

        // The built-in skin of the pass's skin index.
        internal static GUISkin CurrentBuiltinSkin()
        {
            return LoadBuiltinSkin(s_SkinIndex);
        }

        // The built-in skin of the index, or null when there is none.
        internal static GUISkin LoadBuiltinSkin(int skinIndex)
        {
            return Internal_LoadSkin(skinIndex, typeof(GUISkin)) as GUISkin;
        }

        public static void RequireGUIPass()
        {
            if (!s_PassRunning)
                throw new ArgumentException("You can only call GUI functions from inside OnGUI.");
        }

        public static void ExitGUI()
        {
            throw new GUIExitException();
        }

        public static Vector2 GUIPointToScreen(Vector2 guiPoint)
        {
            return GUIClip.Unclip(guiPoint) + s_ScreenOffset;
        }

        public static Vector2 ScreenPointToGUI(Vector2 screenPoint)
        {
            return GUIClip.Clip(screenPoint) - s_ScreenOffset;
        }

        public static void RotateGUIAboutPoint(float angle, Vector2 pivotPoint)
        {
            Matrix4x4 m = GUI.GetMatrix();
            GUI.SetMatrix(Matrix4x4.identity);
            Vector2 p = GUIClip.Unclip(pivotPoint);
            GUI.SetMatrix(Matrix4x4.TRS(new Vector3(p.x, p.y, 0f), Quaternion.FromEulerAngles(0f, 0f, angle),
                                       Vector3.one) *
                         Matrix4x4.TRS(new Vector3(-p.x, -p.y, 0f), Quaternion.identity, Vector3.one) * m);
        }

        public static void ScaleGUIAboutPoint(Vector2 scale, Vector2 pivotPoint)
        {
            Matrix4x4 m = GUI.GetMatrix();
            Vector2 p = GUIClip.Unclip(pivotPoint);
            Matrix4x4 scaling = Matrix4x4.TRS(new Vector3(p.x, p.y, 0f), Quaternion.identity,
                                              new Vector3(scale.x, scale.y, 1f));
            GUI.SetMatrix(scaling * Matrix4x4.TRS(new Vector3(-p.x, -p.y, 0f), Quaternion.identity, Vector3.one) * m);
        }

        public static bool mouseUsed
        {
            get { return GetMouseUsed(); }
            set { SetMouseUsed(value); }
        }

        // ---- Keyboard control as the engine sets it ----

        private static void Internal_SetKeyboardControl(int controlID)
        {
            s_KeyboardFocusControl = controlID;
        }

        private static int Internal_GetKeyboardControl()
        {
            return s_KeyboardFocusControl;
        }

        // ---- Internal calls ----

        public static extern bool textFieldInput
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The process-wide text that copy and paste share (not the system pasteboard).
        public static extern string systemCopyBuffer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GetMouseUsed();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetMouseUsed(bool used);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetKeyboardScriptInstanceID(int instanceID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool CurrentScriptHasKeyboardFocus();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetKeyboardDirection();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetKeyboardDirection(int direction);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetHasKeyboardControl(bool has);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetDidGUIWindowsEatLastEvent(bool ate);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern IDList GetInGameWindowsIDList();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_ExitGUI();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Object Internal_LoadSkin(int skinIndex, Type type);
    }
}
