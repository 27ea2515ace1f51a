using VeltoEngine;

// At game over: logs in and reports the score, the stages cleared and the
// running total of kills. Every stage adds its kills to the saved total as it
// ends, cleared, lost or left (GameState), so the total holds each kill of
// every run once. A login made earlier in the run (the menu's) holds, and the
// reports are kept; without one, the login completes later, so the reports
// of the start find the player not yet logged in and are dropped; ReportAll
// (by message) reports again.
public class ScoreReporter : MonoBehaviour
{
    public const string ReportedLine = "Scores reported";

    // The most the saved running total is taken for: far beyond any play, and
    // the checked sum with a stage's kills cannot overflow on it.
    private const int kMaxSavedTotalKills = 1000000000;

    public LeaderboardService leaderboard;
    public int totalKills = 0;

    public void Start()
    {
        leaderboard = (LeaderboardService)GetComponent(ScriptNames.LeaderboardService);
        totalKills = ReportGame(leaderboard);
    }

    public void ReportAll()
    {
        ReportValues(leaderboard, totalKills);
        Log(ReportedLine);
    }

    // A lost game's report, from the game-over level or from a stage left
    // during its game over: the login, then the three values. The saved total
    // is written back in its range. Returns the total reported.
    public static int ReportGame(LeaderboardService service)
    {
        service.Authenticate();
        int total = SavedTotalKills();
        PlayerPrefs.SetInt(PreferenceKeys.TotalKills, total);
        ReportValues(service, total);
        return total;
    }

    // Adds a stage's kills to the saved running total.
    public static void AddToTotalKills(int kills)
    {
        PlayerPrefs.SetInt(PreferenceKeys.TotalKills, SavedTotalKills() + kills);
    }

    // The saved running total brought into [0, kMaxSavedTotalKills]: a missing
    // key, a negative value and one that is no integer (which the store reads
    // as 0) count from 0.
    private static int SavedTotalKills()
    {
        int saved = PlayerPrefs.GetInt(PreferenceKeys.TotalKills);
        if (saved < 0)
            return 0;
        return saved > kMaxSavedTotalKills ? kMaxSavedTotalKills : saved;
    }

    private static void ReportValues(LeaderboardService service, int total)
    {
        service.ReportScore(GameState.score);
        service.ReportStagesCleared(GameState.stage - 1);
        service.ReportTotalKills(total);
    }
}
