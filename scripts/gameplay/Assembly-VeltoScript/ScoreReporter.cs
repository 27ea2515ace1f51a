using VeltoEngine;

// At game over: logs in, adds the stage's kills to the saved running total
// and reports the score, the stages cleared and the total kills. The login
// completes later, so the reports of the start find the player not yet
// logged in and are dropped; ReportAll (by message) reports again.
public class ScoreReporter : MonoBehaviour
{
    public const string ReportedLine = "Scores reported";

    public LeaderboardService leaderboard;
    public int totalKills = 0;

    public void Start()
    {
        leaderboard = (LeaderboardService)GetComponent(ScriptNames.LeaderboardService);
        leaderboard.Authenticate();
        totalKills = PlayerPrefs.GetInt(PreferenceKeys.TotalKills) + GameState.stageKills;
        PlayerPrefs.SetInt(PreferenceKeys.TotalKills, totalKills);
        ReportValues();
    }

    public void ReportAll()
    {
        ReportValues();
        Log(ReportedLine);
    }

    private void ReportValues()
    {
        leaderboard.ReportScore(GameState.score);
        leaderboard.ReportStagesCleared(GameState.stage - 1);
        leaderboard.ReportTotalKills(totalKills);
    }
}
