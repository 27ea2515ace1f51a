namespace VeltoEngine
{
    // A per-control state object told when its control gains or loses the
    // keyboard focus.
    public interface IKeyboardFocusListener
    {
        void OnGainedKeyboardFocus();
        void OnLostKeyboardFocus();
    }
}
