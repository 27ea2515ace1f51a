namespace VeltoEngine
{
    // Where a running tab search stands relative to the keyboard focus control.
    public enum TabSearchState
    {
        None = 0,
        BeforeFocused = 1,
        AtFocused = 2,
        AfterFocused = 3
    }
}
