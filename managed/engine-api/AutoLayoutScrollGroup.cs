namespace VeltoEngine
{
    // A layout group whose content may be larger than itself: it measures the
    // content as a group, keeps the content's limits apart, and shows a
    // scrollbar (taking the bar style's space) when the content does not fit.
    public class AutoLayoutScrollGroup : AutoLayoutGroup
    {
        public GUIStyle horizontalScrollbar;
        public GUIStyle verticalScrollbar;
        public float calcMinWidth;
        public float calcMaxWidth;
        public float calcMinHeight;
        public float calcMaxHeight;
        public float clientWidth;
        public float clientHeight;
        public bool allowHorizontalScroll = true;
        public bool needsHorizontalScrollbar;
        public bool needsVerticalScrollbar;

        // The smallest size a scroll group asks for whatever its content.
        private const float kSmallest = 32f;

        public override void MeasureWidth()
        {
            float keptMin = minWidth;
            float keptMax = maxWidth;
            if (allowHorizontalScroll) {
                minWidth = 0f;
                maxWidth = 0f;
            }
            base.MeasureWidth();
            calcMinWidth = minWidth;
            calcMaxWidth = maxWidth;
            minWidth = Mathf.Min(minWidth, kSmallest);
            if (allowHorizontalScroll) {
                if (keptMin != 0f)
                    minWidth = keptMin;
                if (keptMax != 0f) {
                    maxWidth = keptMax;
                    stretchWidth = 0;
                }
            }
        }

        public override void MeasureHeight()
        {
            float keptMin = minHeight;
            float keptMax = maxHeight;
            minHeight = 0f;
            maxHeight = 0f;
            base.MeasureHeight();
            calcMinHeight = minHeight;
            calcMaxHeight = maxHeight;
            if (needsHorizontalScrollbar) {
                float bar = horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
                minHeight += bar;
                maxHeight += bar;
            }
            minHeight = Mathf.Min(minHeight, kSmallest);
            if (keptMin != 0f)
                minHeight = keptMin;
            if (keptMax != 0f) {
                maxHeight = keptMax;
                stretchHeight = 0;
            }
        }

        public override void PlaceHorizontal(float x, float width)
        {
            float available = width;
            if (needsVerticalScrollbar)
                available -= verticalScrollbar.fixedWidth + verticalScrollbar.margin.left;
            if (allowHorizontalScroll && available < calcMinWidth) {
                needsHorizontalScrollbar = true;
                minWidth = calcMinWidth;
                maxWidth = calcMaxWidth;
                base.PlaceHorizontal(x, calcMinWidth);
                rect.width = width;
                clientWidth = calcMinWidth;
            } else {
                needsHorizontalScrollbar = false;
                if (allowHorizontalScroll) {
                    minWidth = calcMinWidth;
                    maxWidth = calcMaxWidth;
                }
                base.PlaceHorizontal(x, available);
                rect.width = width;
                clientWidth = available;
            }
        }

        public override void PlaceVertical(float y, float height)
        {
            float available = height;
            if (needsHorizontalScrollbar)
                available -= horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
            if (available < calcMinHeight) {
                if (!needsHorizontalScrollbar && !needsVerticalScrollbar) {
                    clientWidth = rect.width - verticalScrollbar.fixedWidth - verticalScrollbar.margin.left;
                    if (clientWidth < calcMinWidth)
                        clientWidth = calcMinWidth;
                    float keptWidth = rect.width;
                    PlaceHorizontal(rect.x, clientWidth);
                    MeasureHeight();
                    rect.width = keptWidth;
                }
                float keptMin = minHeight;
                float keptMax = maxHeight;
                minHeight = calcMinHeight;
                maxHeight = calcMaxHeight;
                base.PlaceVertical(y, calcMinHeight);
                minHeight = keptMin;
                maxHeight = keptMax;
                rect.height = height;
                clientHeight = calcMinHeight;
            } else {
                minHeight = calcMinHeight;
                maxHeight = calcMaxHeight;
                base.PlaceVertical(y, available);
                rect.height = height;
                clientHeight = available;
            }
        }
    }
}
