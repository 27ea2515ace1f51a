namespace VeltoEngine
{
    // The types of GUI events. 9 and 10 are further pointer-located types,
    // 13 to 15 further types the windows route (no names of their own).
    public enum EventType
    {
        PointerDown = 0,
        PointerUp = 1,
        PointerMove = 2,
        PointerDrag = 3,
        KeyDown = 4,
        KeyUp = 5,
        Scroll = 6,
        Repaint = 7,
        Layout = 8,
        Ignore = 11,
        Used = 12
    }
}
