using System;
using System.Collections.Generic;
using System.Text;

namespace VeltoEngine
{
    // A group of an automatic layout tree: stacks its children vertically or
    // horizontally. Its size comes from its children's, its style's padding
    // and fixed size and its options; stretchable space is shared among the
    // children by their stretch weights. A group with the empty style and no
    // crosswise size option passes its children's outer margins up as its own.
    public class AutoLayoutGroup : AutoLayoutEntry
    {
        public List<AutoLayoutEntry> children = new List<AutoLayoutEntry>();
        public EdgeOffsets margin = new EdgeOffsets();
        public bool vertical = true;
        public float spacing;
        public int windowID = -1;
        public int cursor;
        protected int stretchableCountX = 100;
        protected int stretchableCountY = 100;
        // Set by a height option, consulted when measuring widths, and the
        // other way round.
        protected bool heightOptionGiven;
        protected bool widthOptionGiven;
        protected float childMinWidth = 100f;
        protected float childMaxWidth = 100f;
        protected float childMinHeight = 100f;
        protected float childMaxHeight = 100f;

        public AutoLayoutGroup() : base(0f, 0f, 0f, 0f, GUIStyle.GetEmptyStyle())
        {
        }

        public void RewindCursor()
        {
            cursor = 0;
        }

        public override void ApplyLayoutOptions(AutoLayoutOption[] options)
        {
            base.ApplyLayoutOptions(options);
            foreach (AutoLayoutOption option in options) {
                switch (option.kind) {
                case AutoLayoutOptionKind.FixedWidth:
                case AutoLayoutOptionKind.MinWidth:
                case AutoLayoutOptionKind.MaxWidth:
                    widthOptionGiven = true;
                    break;
                case AutoLayoutOptionKind.FixedHeight:
                case AutoLayoutOptionKind.MinHeight:
                case AutoLayoutOptionKind.MaxHeight:
                    heightOptionGiven = true;
                    break;
                case AutoLayoutOptionKind.Spacing:
                    spacing = (int)option.value;
                    break;
                }
            }
        }

        protected override void AdoptStyle(GUIStyle newStyle)
        {
            base.AdoptStyle(newStyle);
            margin.left = newStyle.margin.left;
            margin.right = newStyle.margin.right;
            margin.top = newStyle.margin.top;
            margin.bottom = newStyle.margin.bottom;
        }

        public override EdgeOffsets GetMargin()
        {
            return margin;
        }

        internal static bool IsSpacer(AutoLayoutEntry entry)
        {
            return ReferenceEquals(entry.style, AutoLayoutUtility.spacerStyle);
        }

        private bool HasEmptyStyle
        {
            get { return ReferenceEquals(style, GUIStyle.GetEmptyStyle()); }
        }

        // ---- Measuring ----

        public override void MeasureWidth()
        {
            if (children.Count == 0) {
                maxWidth = minWidth = style.padding.left + style.padding.right;
                return;
            }
            childMinWidth = 0f;
            childMaxWidth = 0f;
            stretchableCountX = 0;
            int leftMargin = 0;
            int rightMargin = 0;
            bool first = true;
            if (vertical) {
                foreach (AutoLayoutEntry child in children) {
                    child.MeasureWidth();
                    EdgeOffsets m = child.GetMargin();
                    if (!IsSpacer(child)) {
                        if (first) {
                            leftMargin = m.left;
                            rightMargin = m.right;
                            first = false;
                        } else {
                            leftMargin = Math.Min(m.left, leftMargin);
                            rightMargin = Math.Min(m.right, rightMargin);
                        }
                        childMinWidth = Math.Max(child.minWidth + m.left + m.right, childMinWidth);
                        childMaxWidth = Math.Max(child.maxWidth + m.left + m.right, childMaxWidth);
                    }
                    stretchableCountX += child.stretchWidth;
                }
                childMinWidth -= leftMargin + rightMargin;
                childMaxWidth -= leftMargin + rightMargin;
            } else {
                int last = 0;
                foreach (AutoLayoutEntry child in children) {
                    child.MeasureWidth();
                    EdgeOffsets m = child.GetMargin();
                    if (IsSpacer(child)) {
                        childMinWidth += child.minWidth;
                        childMaxWidth += child.maxWidth;
                    } else {
                        int gap;
                        if (first) {
                            gap = 0;
                            first = false;
                        } else {
                            gap = last > m.left ? last : m.left;
                        }
                        childMinWidth += child.minWidth + spacing + gap;
                        childMaxWidth += child.maxWidth + spacing + gap;
                        last = m.right;
                    }
                    stretchableCountX += child.stretchWidth;
                }
                childMinWidth -= spacing;
                childMaxWidth -= spacing;
                leftMargin = children[0].GetMargin().left;
                rightMargin = last;
            }
            float leftPad;
            float rightPad;
            if (!HasEmptyStyle || heightOptionGiven) {
                leftPad = Math.Max(style.padding.left, leftMargin);
                rightPad = Math.Max(style.padding.right, rightMargin);
            } else {
                margin.left = leftMargin;
                margin.right = rightMargin;
                leftPad = rightPad = 0f;
            }
            minWidth = Math.Max(minWidth, childMinWidth + leftPad + rightPad);
            if (maxWidth == 0f) {
                stretchWidth += stretchableCountX + (style.stretchWidth ? 1 : 0);
                maxWidth = childMaxWidth + leftPad + rightPad;
            } else {
                stretchWidth = 0;
            }
            maxWidth = Math.Max(maxWidth, minWidth);
            if (style.fixedWidth != 0f) {
                maxWidth = minWidth = style.fixedWidth;
                stretchWidth = 0;
            }
        }

        public override void MeasureHeight()
        {
            if (children.Count == 0) {
                maxHeight = minHeight = style.padding.top + style.padding.bottom;
                return;
            }
            childMinHeight = 0f;
            childMaxHeight = 0f;
            stretchableCountY = 0;
            int topMargin = 0;
            int bottomMargin = 0;
            bool first = true;
            if (vertical) {
                int last = 0;
                foreach (AutoLayoutEntry child in children) {
                    child.MeasureHeight();
                    EdgeOffsets m = child.GetMargin();
                    if (IsSpacer(child)) {
                        childMinHeight += child.minHeight;
                        childMaxHeight += child.maxHeight;
                    } else {
                        int gap;
                        if (first) {
                            gap = 0;
                            first = false;
                        } else {
                            gap = last > m.top ? last : m.top;
                        }
                        childMinHeight += child.minHeight + spacing + gap;
                        childMaxHeight += child.maxHeight + spacing + gap;
                        last = m.bottom;
                    }
                    stretchableCountY += child.stretchHeight;
                }
                childMinHeight -= spacing;
                childMaxHeight -= spacing;
                topMargin = children[0].GetMargin().top;
                bottomMargin = last;
            } else {
                foreach (AutoLayoutEntry child in children) {
                    child.MeasureHeight();
                    EdgeOffsets m = child.GetMargin();
                    if (!IsSpacer(child)) {
                        if (first) {
                            topMargin = m.top;
                            bottomMargin = m.bottom;
                            first = false;
                        } else {
                            topMargin = Math.Min(m.top, topMargin);
                            bottomMargin = Math.Min(m.bottom, bottomMargin);
                        }
                        childMinHeight = Math.Max(child.minHeight, childMinHeight);
                        childMaxHeight = Math.Max(child.maxHeight, childMaxHeight);
                    }
                    stretchableCountY += child.stretchHeight;
                }
            }
            float topPad;
            float bottomPad;
            if (!HasEmptyStyle || widthOptionGiven) {
                topPad = Math.Max(style.padding.top, topMargin);
                bottomPad = Math.Max(style.padding.bottom, bottomMargin);
            } else {
                margin.top = topMargin;
                margin.bottom = bottomMargin;
                topPad = bottomPad = 0f;
            }
            minHeight = Math.Max(minHeight, childMinHeight + topPad + bottomPad);
            if (maxHeight == 0f) {
                stretchHeight += stretchableCountY + (style.stretchHeight ? 1 : 0);
                maxHeight = childMaxHeight + topPad + bottomPad;
            } else {
                stretchHeight = 0;
            }
            maxHeight = Math.Max(maxHeight, minHeight);
            if (style.fixedHeight != 0f) {
                maxHeight = minHeight = style.fixedHeight;
                stretchHeight = 0;
            }
        }

        // ---- Placing ----

        public override void PlaceHorizontal(float x, float width)
        {
            base.PlaceHorizontal(x, width);
            if (vertical) {
                PlaceCrosswise(x, width, true);
                return;
            }
            float leftPad = 0f;
            float rightPad = 0f;
            if (!HasEmptyStyle) {
                leftPad = style.padding.left;
                rightPad = style.padding.right;
                if (children.Count != 0) {
                    leftPad = Math.Max(leftPad, children[0].GetMargin().left);
                    rightPad = Math.Max(rightPad, children[children.Count - 1].GetMargin().right);
                }
            }
            Distribute(x + leftPad, width - rightPad - leftPad, childMinWidth, childMaxWidth, stretchableCountX,
                true);
        }

        public override void PlaceVertical(float y, float height)
        {
            base.PlaceVertical(y, height);
            if (children.Count == 0)
                return;
            if (!vertical) {
                PlaceCrosswise(y, height, false);
                return;
            }
            float topPad = 0f;
            float bottomPad = 0f;
            if (!HasEmptyStyle) {
                topPad = style.padding.top;
                bottomPad = style.padding.bottom;
                topPad = Math.Max(topPad, children[0].GetMargin().top);
                bottomPad = Math.Max(bottomPad, children[children.Count - 1].GetMargin().bottom);
            }
            Distribute(y + topPad, height - bottomPad - topPad, childMinHeight, childMaxHeight, stretchableCountY,
                false);
        }

        // Each child gets the group's whole extent across the stacking
        // direction, less margins and padding.
        private void PlaceCrosswise(float start, float extent, bool horizontal)
        {
            EdgeOffsets padding = style.padding;
            int padStart = horizontal ? padding.left : padding.top;
            int padEnd = horizontal ? padding.right : padding.bottom;
            if (!HasEmptyStyle) {
                foreach (AutoLayoutEntry child in children) {
                    EdgeOffsets m = child.GetMargin();
                    float lead = Math.Max(horizontal ? m.left : m.top, padStart);
                    float size = extent - Math.Max(horizontal ? m.right : m.bottom, padEnd) - lead;
                    PlaceChild(child, start + lead, size, horizontal);
                }
                return;
            }
            EdgeOffsets own = GetMargin();
            float start0 = start - (horizontal ? own.left : own.top);
            float extent0 = extent + (horizontal ? own.left + own.right : own.top + own.bottom);
            foreach (AutoLayoutEntry child in children) {
                EdgeOffsets m = child.GetMargin();
                int lead = horizontal ? m.left : m.top;
                int trail = horizontal ? m.right : m.bottom;
                PlaceChild(child, start0 + lead, extent0 - lead - trail, horizontal);
            }
        }

        // A child that stretches takes the size as it is; any other is clamped
        // to its own limits.
        private static void PlaceChild(AutoLayoutEntry child, float position, float size, bool horizontal)
        {
            if (horizontal) {
                if (child.stretchWidth == 0)
                    size = Mathf.Clamp(size, child.minWidth, child.maxWidth);
                child.PlaceHorizontal(position, size);
            } else {
                if (child.stretchHeight == 0)
                    size = Mathf.Clamp(size, child.minHeight, child.maxHeight);
                child.PlaceVertical(position, size);
            }
        }

        // Shares the extent along the stacking direction: every child gets its
        // minimum plus the same fraction of its range, then extra space by
        // stretch weight. Positions are rounded half to even; the running
        // position keeps its fraction.
        private void Distribute(float position, float extent, float childMin, float childMax, int stretchable,
            bool horizontal)
        {
            float available = extent - spacing * (children.Count - 1);
            float t = 0f;
            if (childMin != childMax)
                t = Mathf.Clamp((available - childMin) / (childMax - childMin), 0f, 1f);
            float extra = 0f;
            if (available > childMax && stretchable > 0)
                extra = (available - childMax) / stretchable;
            int last = 0;
            bool first = true;
            foreach (AutoLayoutEntry child in children) {
                float childLow = horizontal ? child.minWidth : child.minHeight;
                float childHigh = horizontal ? child.maxWidth : child.maxHeight;
                float size = childLow + (childHigh - childLow) * t;
                size += extra * (horizontal ? child.stretchWidth : child.stretchHeight);
                if (!IsSpacer(child)) {
                    EdgeOffsets m = child.GetMargin();
                    int lead = horizontal ? m.left : m.top;
                    if (first) {
                        lead = 0;
                        first = false;
                    }
                    position += last > lead ? last : lead;
                    last = horizontal ? m.right : m.bottom;
                }
                if (horizontal)
                    child.PlaceHorizontal(Mathf.Round(position), Mathf.Round(size));
                else
                    child.PlaceVertical(Mathf.Round(position), Mathf.Round(size));
                position += size + spacing;
            }
        }

        public override string ToString()
        {
            StringBuilder text = new StringBuilder();
            string space = new string(' ', indent);
            text.Append(space).Append(base.ToString()).Append(" child min height ").Append(childMinHeight).Append(" {\n");
            indent += 4;
            foreach (AutoLayoutEntry child in children)
                text.Append(child.ToString()).Append('\n');
            text.Append(space).Append('}');
            indent -= 4;
            return text.ToString();
        }
    }
}
