using VeltoEngine;

// Logs the player in to the leaderboard service when its level starts.
public class LeaderboardLogin : MonoBehaviour
{
    public LeaderboardService leaderboard;

    public void Start()
    {
        leaderboard = (LeaderboardService)GetComponent(ScriptNames.LeaderboardService);
        leaderboard.Authenticate();
    }
}
