using System;
using System.Text;

namespace VeltoEngine
{
    // One control's size request in an automatic layout tree, and after the
    // layout its placed rectangle. Widths are measured and placed in one
    // sweep over the tree, heights in a second.
    public class AutoLayoutEntry
    {
        internal GUIStyle m_Style = GUIStyle.GetEmptyStyle();
        public float minWidth;
        public float maxWidth;
        public float minHeight;
        public float maxHeight;
        public Rect rect = new Rect(0f, 0f, 0f, 0f);
        public int stretchWidth;
        public int stretchHeight;

        // Indentation depth of the debugging text form.
        internal static int indent;

        public AutoLayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
        {
            this.minWidth = minWidth;
            this.maxWidth = maxWidth;
            this.minHeight = minHeight;
            this.maxHeight = maxHeight;
            this.style = style ?? GUIStyle.GetEmptyStyle();
        }

        public GUIStyle style
        {
            get { return m_Style; }
            set
            {
                m_Style = value;
                AdoptStyle(value);
            }
        }

        public override string ToString()
        {
            StringBuilder line = new StringBuilder();
            line.Append(' ', indent);
            line.Append(m_Style != null ? m_Style.name : "(no style)").Append(' ').Append(GetType().Name);
            line.Append(" (x ").Append(rect.x).Append('-').Append(rect.xMax);
            line.Append(", y ").Append(rect.y).Append('-').Append(rect.yMax).Append(')');
            line.Append("   w ").Append(minWidth).Append('-').Append(maxWidth).Append(stretchWidth != 0 ? "+" : "");
            line.Append(", h ").Append(minHeight).Append('-').Append(maxHeight).Append(stretchHeight != 0 ? "+" : "");
            return line.ToString();
        }

        // Applies the options in order; none: no effect. An option whose value
        // is not of its kind's type raises InvalidCastException.
        public virtual void ApplyLayoutOptions(AutoLayoutOption[] options)
        {
            if (options == null)
                return;
            foreach (AutoLayoutOption option in options) {
                switch (option.kind) {
                case AutoLayoutOptionKind.FixedWidth:
                    minWidth = maxWidth = (float)option.value;
                    stretchWidth = 0;
                    break;
                case AutoLayoutOptionKind.FixedHeight:
                    minHeight = maxHeight = (float)option.value;
                    stretchHeight = 0;
                    break;
                case AutoLayoutOptionKind.MinWidth:
                    minWidth = (float)option.value;
                    if (maxWidth < minWidth)
                        maxWidth = minWidth;
                    break;
                case AutoLayoutOptionKind.MaxWidth:
                    maxWidth = (float)option.value;
                    if (maxWidth < minWidth)
                        minWidth = maxWidth;
                    stretchWidth = 0;
                    break;
                case AutoLayoutOptionKind.MinHeight:
                    minHeight = (float)option.value;
                    if (maxHeight < minHeight)
                        maxHeight = minHeight;
                    break;
                case AutoLayoutOptionKind.MaxHeight:
                    maxHeight = (float)option.value;
                    if (maxHeight < minHeight)
                        minHeight = maxHeight;
                    stretchHeight = 0;
                    break;
                case AutoLayoutOptionKind.StretchWidth:
                    stretchWidth = (int)option.value;
                    break;
                case AutoLayoutOptionKind.StretchHeight:
                    stretchHeight = (int)option.value;
                    break;
                }
            }
            if (maxWidth != 0f && maxWidth < minWidth)
                maxWidth = minWidth;
            if (maxHeight != 0f && maxHeight < minHeight)
                maxHeight = minHeight;
        }

        // A style without a fixed size that stretches makes the entry stretch.
        protected virtual void AdoptStyle(GUIStyle newStyle)
        {
            stretchWidth = newStyle.fixedWidth == 0f && newStyle.stretchWidth ? 1 : 0;
            stretchHeight = newStyle.fixedHeight == 0f && newStyle.stretchHeight ? 1 : 0;
            m_Style = newStyle;
        }

        public virtual void PlaceVertical(float y, float height)
        {
            rect.y = y;
            rect.height = height;
        }

        public virtual void PlaceHorizontal(float x, float width)
        {
            rect.x = x;
            rect.width = width;
        }

        public virtual void MeasureHeight()
        {
        }

        public virtual void MeasureWidth()
        {
        }

        public virtual EdgeOffsets GetMargin()
        {
            return m_Style.margin;
        }
    }
}
