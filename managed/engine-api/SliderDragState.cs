namespace VeltoEngine
{
    // Per slider control ID: where a thumb drag started, kept between the
    // events of one press.
    public sealed class SliderDragState
    {
        // Pointer offset along the track when the drag started.
        public float dragStartPosition;
        public float dragStartValue;
        public bool dragging;
    }
}
