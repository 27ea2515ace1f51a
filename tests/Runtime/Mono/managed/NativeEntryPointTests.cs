using System;
using System.Runtime.InteropServices;

// Native calls into functions of the program itself, found through the script
// host's table of native entry points: no dynamic library is loaded.
public static class NativeEntryPointTests
{
    [DllImport("VeltoTestNatives")]
    private static extern int TestAdd(int a, int b);

    [DllImport("VeltoTestNatives")]
    private static extern int NotInTheTable();

    [DllImport("VeltoNoSuchLibrary")]
    private static extern int NoLibrary();

    [DllImport("VeltoGameServices")]
    private static extern bool _VeltoGameCenterIsAvailable();

    [DllImport("VeltoGameServices")]
    private static extern void _VeltoGameCenterAuthenticateLocalPlayer();

    [DllImport("VeltoGameServices")]
    private static extern bool _VeltoGameCenterIsLocalPlayerAuthenticated();

    [DllImport("VeltoGameServices")]
    private static extern string _VeltoGameCenterGetLocalPlayerAlias();

    [DllImport("VeltoGameServices")]
    private static extern void _VeltoGameCenterReportScore(long score, string leaderboardID);

    [DllImport("VeltoGameServices")]
    private static extern void _VeltoGameCenterShowLeaderboard(int timeScope);

    [DllImport("VeltoGameServices")]
    private static extern void _VeltoBannerCreate(bool option);

    [DllImport("VeltoGameServices")]
    private static extern void _VeltoBannerEnableEvents(bool enable);

    [DllImport("VeltoGameServices")]
    private static extern void _VeltoBannerRotate(int orientation);

    public static void RegisteredFunctionsAreCalled()
    {
        Expect.Equal(42, TestAdd(40, 2), "TestAdd(40, 2)");
        Expect.Equal(-3, TestAdd(-1, -2), "TestAdd(-1, -2)");
    }

    public static void MissingFunctionsAndLibrariesRaise()
    {
        try
        {
            NotInTheTable();
            Expect.Fail("a function missing from the table was called");
        }
        catch (EntryPointNotFoundException)
        {
        }
        try
        {
            NoLibrary();
            Expect.Fail("a function of an unknown library was called");
        }
        catch (DllNotFoundException)
        {
        }
    }

    public static void GameServicesAreUnavailable()
    {
        Expect.False(_VeltoGameCenterIsAvailable(), "available");
        _VeltoGameCenterAuthenticateLocalPlayer();
        Expect.False(_VeltoGameCenterIsLocalPlayerAuthenticated(), "authenticated");
        Expect.Equal((string)null, _VeltoGameCenterGetLocalPlayerAlias(), "alias");
        _VeltoGameCenterReportScore(-5L, "board");
        _VeltoGameCenterShowLeaderboard(2);
        _VeltoBannerCreate(true);
        _VeltoBannerEnableEvents(true);
        _VeltoBannerRotate(3);
    }
}
