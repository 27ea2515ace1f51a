using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Handle of a screen-space GUI component, shared by GUI texts and GUI textures.
    public class GUIElement : Behaviour
    {
        // Whether the screen point lies in the element's rectangle within the
        // whole window; the point's z is not used.
        public bool HitTest(Vector3 screenPosition)
        {
            return INTERNAL_CALL_HitTest(this, ref screenPosition, null);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_HitTest(GUIElement self, ref Vector3 screenPosition, Camera camera);

        // The element's rectangle in pixels within the camera's pixel
        // rectangle, or the whole window when the camera is null.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Rect GetScreenRect(Camera camera);

        public Rect GetScreenRect()
        {
            return GetScreenRect(null);
        }
    }
}
