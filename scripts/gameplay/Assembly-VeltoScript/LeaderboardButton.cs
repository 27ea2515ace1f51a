// Opens the leaderboard view when a touch ends on it.
public class LeaderboardButton : TouchButton
{
    public LeaderboardService leaderboard;

    protected override void Press()
    {
        ClickAndShowPressed();
    }

    protected override void Release()
    {
        ShowNormal();
        leaderboard.ShowLeaderboard();
    }
}
