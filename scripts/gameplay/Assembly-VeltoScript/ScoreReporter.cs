using VeltoEngine;

// At game over: logs in, adds the stage's kills to the saved running total
// and reports the score, the stages cleared and the total kills. A login
// made earlier in the run (the menu's) holds, and the reports are kept;
// without one, the login completes later, so the reports of the start find
// the player not yet logged in and are dropped; ReportAll (by message)
// reports again.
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
        leaderboard.Authenticate();
        totalKills = SavedTotalKills() + GameState.stageKills;
        PlayerPrefs.SetInt(PreferenceKeys.TotalKills, totalKills);
        ReportValues();
    }

    public void ReportAll()
    {
        ReportValues();
        Log(ReportedLine);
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

    private void ReportValues()
    {
        leaderboard.ReportScore(GameState.score);
        leaderboard.ReportStagesCleared(GameState.stage - 1);
        leaderboard.ReportTotalKills(totalKills);
    }
}
