using System;
using System.Reflection;
using VeltoEngine;

// Control IDs, state objects, named controls and the tab search, on the
// in-game windows' list (a native list the engine owns).
public static class GUIUtilityTests
{
    private static object CallPrivate(string method, params object[] arguments)
    {
        MethodInfo info = typeof(GUIUtility).GetMethod(method, BindingFlags.NonPublic | BindingFlags.Static);
        return info.Invoke(null, arguments);
    }

    private static string Raised(Action action)
    {
        try
        {
            action();
            return "nothing";
        }
        catch (Exception e)
        {
            return e.GetType().Name + ": " + e.Message;
        }
    }

    private static IDList Windows()
    {
        IDList list = GUIUtility.GetInGameWindowsIDList();
        Expect.True(list != null, "the engine made the windows' list");
        return list;
    }

    public static void TheSameHintsGiveTheSameIDsInEveryPass()
    {
        IDList list = Windows();
        Event previous = Event.currentEvent;
        Event.currentEvent = null;
        list.BeginPass(true);
        int a = list.NextControlID(1, FocusKind.Default);
        int b = list.NextControlID(2, FocusKind.Default);
        list.BeginPass(true);
        Expect.Equal(a, list.NextControlID(1, FocusKind.Default), "a again");
        int x = list.NextControlID(3, FocusKind.Default);
        int bAfterX = list.NextControlID(2, FocusKind.Default);
        Expect.True(x != a && x != b && bAfterX != b, "new IDs after the new control");
        list.BeginPass(true);
        Expect.Equal(a, list.NextControlID(1, FocusKind.Default), "a stable");
        Expect.Equal(x, list.NextControlID(3, FocusKind.Default), "x stable");
        Expect.Equal(bAfterX, list.NextControlID(2, FocusKind.Default), "b stable");
        list.BeginPass(true);
        list.SkipToControlID(x);
        Expect.Equal(x, list.NextControlID(3, FocusKind.Default), "skipped to x");

        Event used = new Event();
        used.MarkUsed();
        Event.currentEvent = used;
        Expect.Equal(-1, list.NextControlID(1, FocusKind.Default), "-1 once the event is used");
        Event.currentEvent = previous;
    }

    public static void AListWhoseBehaviourWentRaises()
    {
        IDList dead = new IDList(IntPtr.Zero);
        Expect.Equal("NullReferenceException: CalculateNextFromHintList accessing GUI state from destroyed monobehaviour",
                     Raised(() => dead.NextControlID(1, FocusKind.Default)), "next ID");
        Expect.Equal("NullReferenceException: ResetIDx accessing GUI state from destroyed monobehaviour",
                     Raised(() => dead.BeginPass(false)), "reset");
        Expect.Equal("NullReferenceException: SkipToControlID accessing GUI state from destroyed monobehaviour",
                     Raised(() => dead.SkipToControlID(1)), "skip");
    }

    private class FirstState
    {
    }

    private class DerivedState : FirstState
    {
    }

    private class Listener : IKeyboardFocusListener
    {
        public string calls = "";

        public void OnGainedKeyboardFocus()
        {
            calls += "gained ";
        }

        public void OnLostKeyboardFocus()
        {
            calls += "lost ";
        }
    }

    public static void StateObjectsAreKeptByControlAndExactType()
    {
        object first = GUIUtility.ObtainStateObject(typeof(FirstState), 9001);
        Expect.True(object.ReferenceEquals(first, GUIUtility.ObtainStateObject(typeof(FirstState), 9001)), "kept");
        object derived = GUIUtility.ObtainStateObject(typeof(DerivedState), 9001);
        Expect.False(object.ReferenceEquals(first, derived), "another exact type replaces it");
        Expect.True(object.ReferenceEquals(derived, GUIUtility.PeekStateObject(typeof(FirstState), 9001)),
                    "peek accepts a derived object");
        GUIUtility.ObtainStateObject(typeof(Listener), 9001);
        Expect.True(GUIUtility.PeekStateObject(typeof(FirstState), 9001) == null, "an unrelated type peeks null");
        Expect.True(GUIUtility.PeekStateObject(typeof(FirstState), 9002) == null, "nothing is created by peeking");
    }

    public static void SettingTheKeyboardFocusTellsTheStateObjects()
    {
        Listener listener = (Listener)GUIUtility.ObtainStateObject(typeof(Listener), 9100);
        CallPrivate("Internal_SetKeyboardControl", 9100);
        GUIUtility.keyboardFocusControl = 9100;
        Expect.Equal("lost gained ", listener.calls, "the same ID: lost, then gained");
        GUIUtility.keyboardFocusControl = 0;
        Expect.Equal("lost gained lost ", listener.calls, "focus moves away");
    }

    public static void APendingNameRegistersTheNextControl()
    {
        IDList list = Windows();
        Event previous = Event.currentEvent;
        Event.currentEvent = null;
        list.BeginPass(true);
        GUIUtility.SetNameOfNextControl("field");
        int id = list.NextControlID(77, FocusKind.Keyboard);
        CallPrivate("Internal_SetKeyboardControl", id);
        Expect.Equal("field", GUIUtility.FocusedControlName(), "the focused control's name");
        CallPrivate("Internal_SetKeyboardControl", 0);
        Expect.Equal("", GUIUtility.FocusedControlName(), "nothing focused");
        GUIUtility.FocusControlByName("field");
        Expect.Equal(id, GUIUtility.keyboardFocusControl, "focused by name");
        Event.currentEvent = previous;
    }

    // One key-down pass over three keyboard controls and one default one.
    private static int[] TabPass(IDList list)
    {
        list.BeginPass(false);
        int[] ids = new int[3];
        ids[0] = list.NextControlID(501, FocusKind.Keyboard);
        list.NextControlID(502, FocusKind.Default);
        ids[1] = list.NextControlID(503, FocusKind.Keyboard);
        ids[2] = list.NextControlID(504, FocusKind.Keyboard);
        return ids;
    }

    private static int Tab(IDList list, int focus, int direction)
    {
        CallPrivate("Internal_SetKeyboardControl", focus);
        CallPrivate("BeginTabControlSearch");
        TabPass(list);
        CallPrivate("EndTabControlSearch", direction);
        return GUIUtility.keyboardFocusControl;
    }

    public static void TheTabSearchMovesFocusAndWraps()
    {
        IDList list = Windows();
        Event previous = Event.currentEvent;
        Event.currentEvent = Event.ParseKeyString("tab");
        int[] ids = TabPass(list);
        Expect.Equal(ids[0], Tab(list, 0, 1), "tab with nothing focused: the first");
        Expect.Equal(ids[1], Tab(list, ids[0], 1), "tab: the next");
        Expect.Equal(ids[0], Tab(list, ids[2], 1), "tab from the last wraps to the first");
        Expect.Equal(ids[2], Tab(list, ids[0], -1), "back-tab from the first wraps to the last");
        Expect.Equal(ids[0], Tab(list, ids[1], -1), "back-tab: the previous");
        Expect.Equal(ids[2], Tab(list, 0, -1), "back-tab with nothing focused: the last met");
        Expect.Equal(ids[1], Tab(list, ids[2], -1), "back-tab from the last");
        Expect.True(list.keyboardFocusableIDs.Count > 0, "key-down passes collect keyboard-focusable IDs");
        list.BeginPass(true);
        Expect.Equal(0, list.keyboardFocusableIDs.Count, "a layout pass forgets them");
        Event.currentEvent = previous;
    }

    public static void MoveKeyboardFocusWalksTheList()
    {
        IDList list = Windows();
        Event previous = Event.currentEvent;
        Event.currentEvent = Event.ParseKeyString("a");
        list.BeginPass(true);
        int[] ids = TabPass(list);
        GUIUtility.SelectIDList(list, 0, false, false, false);
        GUIUtility.MoveKeyboardFocus(ids[0], true, false);
        Expect.Equal(ids[1], GUIUtility.keyboardFocusControl, "forward");
        GUIUtility.MoveKeyboardFocus(ids[2], true, false);
        Expect.Equal(ids[0], GUIUtility.keyboardFocusControl, "forward from the last wraps");
        GUIUtility.MoveKeyboardFocus(12345, false, false);
        Expect.Equal(ids[2], GUIUtility.keyboardFocusControl, "backward from an unknown ID: the last");
        GUIUtility.SetKeyboardDirection(0);
        GUIUtility.MoveKeyboardFocus(12345, true, true);
        Expect.Equal(1, GUIUtility.GetKeyboardDirection(), "forward with hand-over only sets the direction");
        Expect.Equal(ids[2], GUIUtility.keyboardFocusControl, "focus unchanged");
        GUIUtility.SelectIDList(null, 0, false, false, false);
        Event.currentEvent = previous;
    }

    public static void TheCopyBufferKeepsWhatWasSet()
    {
        GUIUtility.systemCopyBuffer = "copied \u00e9";
        Expect.Equal("copied \u00e9", GUIUtility.systemCopyBuffer, "the text set, through UTF-8");
        GUIUtility.systemCopyBuffer = "";
        Expect.Equal("", GUIUtility.systemCopyBuffer, "emptied");
    }

    public static void ControlIDsOutsideAPassRaiseAndRequireGUIPassThrows()
    {
        Expect.Equal("NullReferenceException", Raised(() => GUIUtility.NextControlID(FocusKind.Default)).Split(':')[0],
                     "no current list");
        Expect.Equal("ArgumentException", Raised(GUIUtility.RequireGUIPass).Split(':')[0], "no pass");
        Expect.Equal("GUIExitException", Raised(GUIUtility.ExitGUI).Split(':')[0], "exit");
    }
}
