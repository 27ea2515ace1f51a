namespace VeltoEngine
{
    // What a layout option sets; the value each kind carries is fixed: a float
    // for the sizes (0-5), an int for the stretch weights (6, 7) and spacing.
    public enum AutoLayoutOptionKind
    {
        FixedWidth = 0,
        FixedHeight = 1,
        MinWidth = 2,
        MaxWidth = 3,
        MinHeight = 4,
        MaxHeight = 5,
        StretchWidth = 6,
        StretchHeight = 7,
        // 8 to 12 carry nothing that entries or groups read.
        Spacing = 13
    }

    // One size request on an automatically laid out entry or group. Options
    // are applied in array order: a later one overrides an earlier one.
    public sealed class AutoLayoutOption
    {
        internal object value;
        internal AutoLayoutOptionKind kind;

        public AutoLayoutOption(AutoLayoutOptionKind kind, object value)
        {
            this.kind = kind;
            this.value = value;
        }
    }

    // Factories of layout options.
    public static class AutoLayout
    {
        public static AutoLayoutOption FixedWidth(float width)
        {
            return new AutoLayoutOption(AutoLayoutOptionKind.FixedWidth, width);
        }

        public static AutoLayoutOption FixedHeight(float height)
        {
            return new AutoLayoutOption(AutoLayoutOptionKind.FixedHeight, height);
        }
    }
}
