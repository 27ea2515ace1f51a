namespace VeltoEngine
{
    // Where a window drag started: the pointer's offset from the window's
    // top-left corner in absolute GUI coordinates, and the window's rectangle
    // at the press.
    public sealed class GUIWindowDragState
    {
        public Vector2 dragStartPosition = Vector2.zero;
        public Rect dragStartRect = new Rect(0f, 0f, 0f, 0f);
    }
}
