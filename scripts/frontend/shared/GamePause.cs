// Whether the level's pause window is open: while it is, the screens behind
// it take no input (swipes, taps and their GUI controls), so that only the
// window's own buttons act. The pause window is a script of the
// script-language module; the C# module has none, so its copies never see a
// pause.
public static class GamePause
{
    public static bool IsOpen()
    {
#if VELTO_SCRIPT_LANGUAGE
        return PauseMenu.gamePaused;
#else
        return false;
#endif
    }
}
