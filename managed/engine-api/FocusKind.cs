namespace VeltoEngine
{
    // What a control asks for with its control ID: keyboard-focusable controls
    // are Keyboard and any value above Passive.
    public enum FocusKind
    {
        Default = 0,
        Keyboard = 1,
        Passive = 2
    }
}
