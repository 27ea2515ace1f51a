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
            Measure(true);
        }

        public override void MeasureHeight()
        {
            Measure(false);
        }

        // The limits along one axis (widths when horizontal, else heights).
        // Children stacked along the axis add up, with the larger of facing
        // margins and the spacing between them; children sharing the axis
        // take the largest (widths with their margins, heights without).
        private void Measure(bool horizontal)
        {
            EdgeOffsets padding = style.padding;
            if (children.Count == 0) {
                float padded = Lead(padding, horizontal) + Trail(padding, horizontal);
                SetLimits(horizontal, padded, padded);
                return;
            }
            float extentMin = 0f;
            float extentMax = 0f;
            int stretchable = 0;
            int leadMargin = 0;
            int trailMargin = 0;
            bool first = true;
            if (vertical != horizontal) {
                int last = 0;
                foreach (AutoLayoutEntry child in children) {
                    MeasureChild(child, horizontal);
                    EdgeOffsets m = child.GetMargin();
                    if (IsSpacer(child)) {
                        extentMin += MinOf(child, horizontal);
                        extentMax += MaxOf(child, horizontal);
                    } else {
                        int gap = 0;
                        if (first)
                            first = false;
                        else
                            gap = Math.Max(last, Lead(m, horizontal));
                        extentMin += MinOf(child, horizontal) + spacing + gap;
                        extentMax += MaxOf(child, horizontal) + spacing + gap;
                        last = Trail(m, horizontal);
                    }
                    stretchable += StretchOf(child, horizontal);
                }
                extentMin -= spacing;
                extentMax -= spacing;
                leadMargin = Lead(children[0].GetMargin(), horizontal);
                trailMargin = last;
            } else {
                foreach (AutoLayoutEntry child in children) {
                    MeasureChild(child, horizontal);
                    EdgeOffsets m = child.GetMargin();
                    if (!IsSpacer(child)) {
                        int lead = Lead(m, horizontal);
                        int trail = Trail(m, horizontal);
                        if (first) {
                            leadMargin = lead;
                            trailMargin = trail;
                            first = false;
                        } else {
                            leadMargin = Math.Min(lead, leadMargin);
                            trailMargin = Math.Min(trail, trailMargin);
                        }
                        // Shared widths count the children's margins; shared heights do not.
                        int margins = horizontal ? lead + trail : 0;
                        extentMin = Math.Max(MinOf(child, horizontal) + margins, extentMin);
                        extentMax = Math.Max(MaxOf(child, horizontal) + margins, extentMax);
                    }
                    stretchable += StretchOf(child, horizontal);
                }
                if (horizontal) {
                    extentMin -= leadMargin + trailMargin;
                    extentMax -= leadMargin + trailMargin;
                }
            }
            if (horizontal) {
                childMinWidth = extentMin;
                childMaxWidth = extentMax;
                stretchableCountX = stretchable;
            } else {
                childMinHeight = extentMin;
                childMaxHeight = extentMax;
                stretchableCountY = stretchable;
            }

            float leadPad = 0f;
            float trailPad = 0f;
            if (!HasEmptyStyle || (horizontal ? heightOptionGiven : widthOptionGiven)) {
                leadPad = Math.Max(Lead(padding, horizontal), leadMargin);
                trailPad = Math.Max(Trail(padding, horizontal), trailMargin);
            } else if (horizontal) {
                margin.left = leadMargin;
                margin.right = trailMargin;
            } else {
                margin.top = leadMargin;
                margin.bottom = trailMargin;
            }
            float low = Math.Max(MinOf(this, horizontal), extentMin + leadPad + trailPad);
            float high = MaxOf(this, horizontal);
            int stretch = StretchOf(this, horizontal);
            if (high == 0f) {
                bool styleStretches = horizontal ? style.stretchWidth : style.stretchHeight;
                stretch += stretchable + (styleStretches ? 1 : 0);
                high = extentMax + leadPad + trailPad;
            } else {
                stretch = 0;
            }
            high = Math.Max(high, low);
            float fixedSize = horizontal ? style.fixedWidth : style.fixedHeight;
            if (fixedSize != 0f) {
                low = high = fixedSize;
                stretch = 0;
            }
            SetLimits(horizontal, low, high);
            if (horizontal)
                stretchWidth = stretch;
            else
                stretchHeight = stretch;
        }

        private static void MeasureChild(AutoLayoutEntry child, bool horizontal)
        {
            if (horizontal)
                child.MeasureWidth();
            else
                child.MeasureHeight();
        }

        private static int Lead(EdgeOffsets offsets, bool horizontal)
        {
            return horizontal ? offsets.left : offsets.top;
        }

        private static int Trail(EdgeOffsets offsets, bool horizontal)
        {
            return horizontal ? offsets.right : offsets.bottom;
        }

        private static float MinOf(AutoLayoutEntry entry, bool horizontal)
        {
            return horizontal ? entry.minWidth : entry.minHeight;
        }

        private static float MaxOf(AutoLayoutEntry entry, bool horizontal)
        {
            return horizontal ? entry.maxWidth : entry.maxHeight;
        }

        private static int StretchOf(AutoLayoutEntry entry, bool horizontal)
        {
            return horizontal ? entry.stretchWidth : entry.stretchHeight;
        }

        private void SetLimits(bool horizontal, float low, float high)
        {
            if (horizontal) {
                minWidth = low;
                maxWidth = high;
            } else {
                minHeight = low;
                maxHeight = high;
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
            int padStart = Lead(padding, horizontal);
            int padEnd = Trail(padding, horizontal);
            if (!HasEmptyStyle) {
                foreach (AutoLayoutEntry child in children) {
                    EdgeOffsets m = child.GetMargin();
                    float lead = Math.Max(Lead(m, horizontal), padStart);
                    float size = extent - Math.Max(Trail(m, horizontal), padEnd) - lead;
                    PlaceChild(child, start + lead, size, horizontal);
                }
                return;
            }
            EdgeOffsets own = GetMargin();
            float start0 = start - Lead(own, horizontal);
            float extent0 = extent + Lead(own, horizontal) + Trail(own, horizontal);
            foreach (AutoLayoutEntry child in children) {
                EdgeOffsets m = child.GetMargin();
                int lead = Lead(m, horizontal);
                int trail = Trail(m, horizontal);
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
                float childLow = MinOf(child, horizontal);
                float size = childLow + (MaxOf(child, horizontal) - childLow) * t;
                size += extra * StretchOf(child, horizontal);
                if (!IsSpacer(child)) {
                    EdgeOffsets m = child.GetMargin();
                    int lead = Lead(m, horizontal);
                    if (first) {
                        lead = 0;
                        first = false;
                    }
                    position += Math.Max(last, lead);
                    last = Trail(m, horizontal);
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
