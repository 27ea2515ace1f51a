using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // The managed face of the engine's GUI clip stack: nested clip rectangles,
    // the GUI matrix and the current event's mouse position re-expressed in the
    // innermost clip's coordinates.
    public static class GUIClip
    {
        public static void Push(Rect screenRect)
        {
            Push(screenRect, Vector2.zero);
        }

        public static void Push(Rect screenRect, Vector2 scrollOffset)
        {
            Event evt = Event.currentEvent;
            Push(evt, evt.type, screenRect, scrollOffset, Vector2.zero, false);
        }

        public static void Push(Event evt, EventType type, Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset,
                                bool resetOffset)
        {
            INTERNAL_CALL_Push(evt, type, ref screenRect, ref scrollOffset, ref renderOffset, resetOffset);
        }

        public static Vector2 Unclip(Vector2 pos)
        {
            INTERNAL_CALL_Unclip_Vector2(ref pos);
            return pos;
        }

        public static Rect Unclip(Rect rect)
        {
            INTERNAL_CALL_Unclip_Rect(ref rect);
            return rect;
        }

        public static Vector2 Clip(Vector2 absolutePos)
        {
            INTERNAL_CALL_Clip_Vector2(ref absolutePos);
            return absolutePos;
        }

        public static void SetMatrix(Event evt, EventType type, Matrix4x4 m)
        {
            INTERNAL_CALL_SetMatrix(evt, type, ref m);
        }

        public static Vector2 GetAbsoluteMousePosition()
        {
            Vector2 result = Vector2.zero;
            INTERNAL_GetAbsoluteMousePosition(out result);
            return result;
        }

        // The current event's pointer lies inside the innermost clip.
        public static extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Pop(Event evt, EventType type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Matrix4x4 GetMatrix();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Begin(Event evt, EventType type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void End(EventType type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void EndThroughException();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Push(Event evt, EventType type, ref Rect screenRect,
                                                      ref Vector2 scrollOffset, ref Vector2 renderOffset,
                                                      bool resetOffset);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetMatrix(Event evt, EventType type, ref Matrix4x4 m);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_GetAbsoluteMousePosition(out Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Clip_Vector2(ref Vector2 absolutePos);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Unclip_Vector2(ref Vector2 pos);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Unclip_Rect(ref Rect rect);
    }
}
