namespace VeltoEngine
{
    // What a scroll area keeps per control ID between events: where it was
    // drawn, the part of its content it shows and its scroll position, which
    // the wheel and focus movement may change for the next begin call.
    public sealed class GUIScrollAreaState
    {
        // The area's rectangle in the enclosing clip's coordinates.
        public Rect position;
        // x and y of the view rectangle; the size the content can be seen at.
        public Rect viewportRect;
        public Vector2 scrollPosition;
        // Set when something other than the caller moved scrollPosition: the
        // next begin call hands the stored position back instead of the caller's.
        public bool applyScroll;

        // Scrolls just far enough to bring the rectangle into view. The visible
        // part is not moved between the two tests of an axis, so a rectangle
        // larger than the view gets both corrections.
        public void Reveal(Rect rect)
        {
            Rect visible = new Rect(viewportRect.x + scrollPosition.x, viewportRect.y + scrollPosition.y,
                                    viewportRect.width, viewportRect.height);
            if (rect.xMax > visible.xMax)
                scrollPosition.x += rect.xMax - visible.xMax;
            if (rect.x < visible.x)
                scrollPosition.x -= visible.x - rect.x;
            if (rect.yMax > visible.yMax)
                scrollPosition.y += rect.yMax - visible.yMax;
            if (rect.y < visible.y)
                scrollPosition.y -= visible.y - rect.y;
            applyScroll = true;
        }
    }
}
