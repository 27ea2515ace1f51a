using System;

namespace VeltoEngine
{
    // Bits of Event.modifiers.
    [Flags]
    public enum ModifierBits
    {
        None = 0,
        Shift = 1,
        Control = 2,
        Alt = 4,
        Command = 8,
        FunctionKey = 64
    }
}
