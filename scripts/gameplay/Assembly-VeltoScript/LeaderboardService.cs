using System.Runtime.InteropServices;
using VeltoEngine;

// The game's face of the leaderboard service: authenticates the local
// player, shows the leaderboard view and reports the game's three scores.
// Everything but the authentication does nothing unless the service is
// available and the player authenticated at the moment of the call: a report
// made before the login completes is dropped, not queued.
public class LeaderboardService : MonoBehaviour
{
    public const string ScoreBoard = "velto.shooter.score";
    public const string StagesBoard = "velto.shooter.stages";
    public const string KillsBoard = "velto.shooter.kills";
    // The view's time scope: all time.
    public const int AllTime = 2;

    public void Authenticate()
    {
        _VeltoGameCenterAuthenticateLocalPlayer();
    }

    public void ShowLeaderboard()
    {
        if (Ready())
            _VeltoGameCenterShowLeaderboard(AllTime);
    }

    public void ReportScore(int score)
    {
        Report(score, ScoreBoard);
    }

    public void ReportStagesCleared(int stages)
    {
        Report(stages, StagesBoard);
    }

    public void ReportTotalKills(int kills)
    {
        Report(kills, KillsBoard);
    }

    private static void Report(int value, string board)
    {
        if (Ready())
            _VeltoGameCenterReportScore((long)value, board);
    }

    private static bool Ready()
    {
        return _VeltoGameCenterIsAvailable() && _VeltoGameCenterIsLocalPlayerAuthenticated();
    }

    [DllImport("VeltoGameServices")]
    private static extern bool _VeltoGameCenterIsAvailable();

    [DllImport("VeltoGameServices")]
    private static extern void _VeltoGameCenterAuthenticateLocalPlayer();

    [DllImport("VeltoGameServices")]
    private static extern bool _VeltoGameCenterIsLocalPlayerAuthenticated();

    [DllImport("VeltoGameServices")]
    private static extern void _VeltoGameCenterReportScore(long score, string leaderboardID);

    [DllImport("VeltoGameServices")]
    private static extern void _VeltoGameCenterShowLeaderboard(int timeScope);
}
