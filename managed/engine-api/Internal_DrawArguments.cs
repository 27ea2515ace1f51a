using System;
using System.Runtime.InteropServices;

namespace VeltoEngine
{
    // The arguments of a style's drawing as the engine reads them in place.
    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawArguments
    {
        public string text;
        public Texture image;
        public IntPtr target;   // the native style
        public Rect position;
    }

    // The arguments of a style's drawing with a text selection or cursor.
    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawWithTextSelectionArguments
    {
        public IntPtr target;   // the native style
        public string text;
        public Texture image;
        public Rect position;
        public int firstIndex;
        public int lastIndex;
        public Color cursorColor;
        public Color selectionColor;
    }
}
