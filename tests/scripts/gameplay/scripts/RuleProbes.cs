using System;
using System.Runtime.InteropServices;
using VeltoEngine;

// What the rules read of the engine that the game's scripts only write (a GUI
// text's text, whether a behaviour, renderer or collider is enabled): native calls of
// the rules' test program (GameRulesTests.cpp), which registers them under
// this library name.
public static class RuleProbes
{
    public static string Text(GUIText text)
    {
        return Marshal.PtrToStringAnsi(RuleProbe_Text(text.GetInstanceID()));
    }

    public static bool Enabled(Component component)
    {
        return RuleProbe_Enabled(component.GetInstanceID()) != 0;
    }

    // The text of the GUI text of that instance ID, valid until the next
    // call; an empty text for another object.
    [DllImport("VeltoRuleProbes")]
    private static extern IntPtr RuleProbe_Text(int instanceID);

    // 1 when the behaviour, renderer or collider of that instance ID is enabled, else 0.
    [DllImport("VeltoRuleProbes")]
    private static extern int RuleProbe_Enabled(int instanceID);
}
