using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Handle of a GUI text drawn by a GUI layer.
    public class GUIText : GUIElement
    {
        // Replaces the text; null gives the empty text.
        public extern string text
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Offset in pixels, read at the next layout.
        public Vector2 pixelOffset
        {
            set { Internal_SetPixelOffset(value); }
        }

        private void Internal_SetPixelOffset(Vector2 offset)
        {
            INTERNAL_CALL_Internal_SetPixelOffset(this, ref offset);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_SetPixelOffset(GUIText self, ref Vector2 offset);
    }
}
