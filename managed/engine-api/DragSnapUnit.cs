namespace VeltoEngine
{
    // What a snapping mouse-drag selection grows by.
    public enum DragSnapUnit : byte
    {
        Words = 0,
        Lines = 1
    }
}
