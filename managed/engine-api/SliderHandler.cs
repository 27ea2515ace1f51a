using System;

namespace VeltoEngine
{
    // One slider or scrollbar track for the duration of one control call: maps
    // the value range onto the track, finds the thumb, and handles presses
    // (on the thumb: drag; on the track: jump, or page for scrollbars),
    // drags, releases and the repeating page steps of a held track press.
    public struct SliderHandler
    {
        // The width and height a thumb is at least hit-tested with.
        private const float kMinThumbHitSize = 12f;
        // Part of a page that one track press or repeat moves a scrollbar by.
        private const float kPageFraction = 0.9f;

        private Rect position;
        private float currentValue;
        private float size;
        private float start;
        private float end;
        private GUIStyle slider;
        private GUIStyle thumb;
        private bool horizontal;
        private int controlID;
        private Rect m_CachedThumbRect;
        private bool m_HasCachedThumbRect;

        public SliderHandler(Rect position, float currentValue, float size, float start, float end, GUIStyle slider,
                             GUIStyle thumb, bool horizontal, int controlID)
        {
            this.position = position;
            this.currentValue = currentValue;
            this.size = size;
            this.start = start;
            this.end = end;
            this.slider = slider;
            this.thumb = thumb;
            this.horizontal = horizontal;
            this.controlID = controlID;
            m_CachedThumbRect = new Rect(0f, 0f, 0f, 0f);
            m_HasCachedThumbRect = false;
        }

        // The new value after the current event. Without a track or thumb style
        // the value is returned unchanged and nothing is handled or drawn.
        public float Handle()
        {
            if (slider == null || thumb == null)
                return currentValue;
            switch (Event.currentEvent.TypeForControl(controlID)) {
            case EventType.PointerDown:
                return HandlePress();
            case EventType.PointerDrag:
                return HandleDrag();
            case EventType.PointerUp:
                return HandleRelease();
            case EventType.Repaint:
                return HandleRepaint();
            default:
                return currentValue;
            }
        }

        // ---- Events ----

        private float HandlePress()
        {
            Event evt = Event.currentEvent;
            if (!position.Contains(evt.mousePosition) || HasEmptyRange())
                return currentValue;
            GUI.SetScrollTroughSide(0);
            GUIUtility.mouseCaptureControl = controlID;
            evt.MarkUsed();
            if (ThumbHitRect().Contains(evt.mousePosition)) {
                BeginDrag(ClampedValue());
                return currentValue;
            }
            GUI.SetChanged(true);
            if (PagesOnTroughPress()) {
                DragState().dragging = false;
                GUI.SetNextScrollStepTime(WallClock.now.AddMilliseconds(GUI.kScrollRepeatDelayMs));
                GUI.SetScrollTroughSide(PointerSideOfThumb());
                return PagedValue();
            }
            float v = ValueAtPointer();
            BeginDrag(v);
            return ClampValue(v);
        }

        // The value moves with the pointer by the offset from where the drag
        // started, so the thumb keeps the place it was grabbed at.
        private float HandleDrag()
        {
            if (GUIUtility.mouseCaptureControl != controlID || HasEmptyRange())
                return currentValue;
            SliderDragState state = DragState();
            if (!state.dragging)
                return currentValue;
            GUI.SetChanged(true);
            Event.currentEvent.MarkUsed();
            return ClampValue(state.dragStartValue + (PointerOffset() - state.dragStartPosition) / PixelsPerValue());
        }

        // The drag state's flag stays as it is; the next press rewrites it.
        private float HandleRelease()
        {
            if (GUIUtility.mouseCaptureControl == controlID) {
                Event.currentEvent.MarkUsed();
                GUIUtility.mouseCaptureControl = 0;
            }
            return currentValue;
        }

        // Draws; while the track is held on one side of the thumb, pages again
        // 250 ms after the press and then every 30 ms, at most once a repaint.
        private float HandleRepaint()
        {
            slider.Draw(position, GUIContent.blankContent, controlID);
            thumb.Draw(ThumbRect(), GUIContent.blankContent, controlID);
            Vector2 pointer = Event.currentEvent.mousePosition;
            if (GUIUtility.mouseCaptureControl != controlID || !position.Contains(pointer) || HasEmptyRange())
                return currentValue;
            if (ThumbRect().Contains(pointer)) {
                if (GUI.GetScrollTroughSide() != 0)
                    GUIUtility.mouseCaptureControl = 0;
                return currentValue;
            }
            GUI.InternalRepaintEditorWindow();
            DateTime now = WallClock.now;
            if (now < GUI.GetNextScrollStepTime())
                return currentValue;
            if (PointerSideOfThumb() != GUI.GetScrollTroughSide())
                return currentValue;
            GUI.SetNextScrollStepTime(now.AddMilliseconds(GUI.kScrollRepeatIntervalMs));
            if (!PagesOnTroughPress())
                return ClampedValue();
            DragState().dragging = false;
            GUI.SetChanged(true);
            return PagedValue();
        }

        // ---- Geometry ----

        private bool HasEmptyRange()
        {
            return start == end;
        }

        // The pointer along the track, from the track's left or top edge.
        private float PointerOffset()
        {
            Vector2 pointer = Event.currentEvent.mousePosition;
            return horizontal ? pointer.x - position.x : pointer.y - position.y;
        }

        private float ThumbLength()
        {
            if (horizontal)
                return thumb.fixedWidth != 0f ? thumb.fixedWidth : thumb.padding.left + thumb.padding.right;
            return thumb.fixedHeight != 0f ? thumb.fixedHeight : thumb.padding.top + thumb.padding.bottom;
        }

        // Negative when the range runs backwards; 0 for an empty range, whose
        // thumb then sits at the track's start.
        private float PixelsPerValue()
        {
            if (HasEmptyRange())
                return 0f;
            float travel = horizontal ? position.width - (slider.padding.left + slider.padding.right) - ThumbLength()
                                      : position.height - (slider.padding.top + slider.padding.bottom) - ThumbLength();
            return travel / (end - start);
        }

        private float MinValue()
        {
            return Math.Min(start, end);
        }

        // A thumb larger than the whole range leaves no room to move: the
        // value then stays at the range's low end instead of going below it.
        private float MaxValue()
        {
            return Math.Max(MinValue(), Math.Max(start, end) - size);
        }

        private float ClampValue(float v)
        {
            return Mathf.Clamp(v, MinValue(), MaxValue());
        }

        private float ClampedValue()
        {
            return ClampValue(currentValue);
        }

        internal Rect ThumbRect()
        {
            if (!m_HasCachedThumbRect) {
                m_CachedThumbRect = horizontal ? HorizontalThumbRect() : VerticalThumbRect();
                m_HasCachedThumbRect = true;
            }
            return m_CachedThumbRect;
        }

        private Rect HorizontalThumbRect()
        {
            float p = PixelsPerValue();
            float c = ClampedValue();
            EdgeOffsets pad = slider.padding;
            float y = position.y + pad.top;
            float height = position.height - (pad.top + pad.bottom);
            if (start < end)
                return new Rect((c - start) * p + position.x + pad.left, y, size * p + ThumbLength(), height);
            return new Rect((c + size - start) * p + position.x + pad.left, y, size * -p + ThumbLength(), height);
        }

        private Rect VerticalThumbRect()
        {
            float p = PixelsPerValue();
            float c = ClampedValue();
            EdgeOffsets pad = slider.padding;
            float x = position.x + pad.left;
            float width = position.width - (pad.left + pad.right);
            if (start < end)
                return new Rect(x, (c - start) * p + position.y + pad.top, width, size * p + ThumbLength());
            return new Rect(x, (c + size - start) * p + position.y + pad.top, width, size * -p + ThumbLength());
        }

        // The thumb widened to at least 12 units each way, so a thin thumb is
        // still easy to catch.
        private Rect ThumbHitRect()
        {
            Rect r = ThumbRect();
            if (r.width < kMinThumbHitSize) {
                r.x -= (kMinThumbHitSize - r.width) / 2f;
                r.width = kMinThumbHitSize;
            }
            if (r.height < kMinThumbHitSize) {
                r.y -= (kMinThumbHitSize - r.height) / 2f;
                r.height = kMinThumbHitSize;
            }
            return r;
        }

        // The value that puts the middle of the thumb under the pointer.
        private float ValueAtPointer()
        {
            Rect r = ThumbRect();
            float along = horizontal ? r.width : r.height;
            return (PointerOffset() - along * 0.5f) / PixelsPerValue() + start - size * 0.5f;
        }

        private int PointerSideOfThumb()
        {
            Vector2 pointer = Event.currentEvent.mousePosition;
            Rect r = ThumbRect();
            return (horizontal ? pointer.x > r.x : pointer.y > r.y) ? 1 : -1;
        }

        private bool PagesOnTroughPress()
        {
            return size != 0f && GUI.usePageScrollbars;
        }

        private float ThumbFarEdge()
        {
            Rect r = ThumbRect();
            return horizontal ? r.xMax - position.x : r.yMax - position.y;
        }

        // One page (90 % of the thumb's size) towards the pointer.
        private float PagedValue()
        {
            float sign = end < start ? -1f : 1f;
            float step = size * sign * kPageFraction;
            float v = PointerOffset() > ThumbFarEdge() ? currentValue + step : currentValue - step;
            return ClampValue(v);
        }

        // ---- Drag state ----

        private SliderDragState DragState()
        {
            return (SliderDragState)GUIUtility.ObtainStateObject(typeof(SliderDragState), controlID);
        }

        private void BeginDrag(float value)
        {
            SliderDragState state = DragState();
            state.dragStartPosition = PointerOffset();
            state.dragStartValue = value;
            state.dragging = true;
        }
    }
}
