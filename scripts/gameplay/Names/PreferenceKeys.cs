// The keys of the game's values in the preferences store (integers). They
// are the game's alone: no data file names them.
public static class PreferenceKeys
{
    // Present once progress has been saved; deleting it resets the progress
    // at the next level start.
    public const string ProgressFlag = "progress";
    public const string Stage = "stage";
    public const string Score = "score";
    // Saved and reset with the progress, read by nothing.
    public const string Reserved = "reserved";
    public const string Ammo = "ammo";
    public const string Special1 = "special1";
    public const string Special2 = "special2";
    public const string KillsTarget = "kills target";
    // How the player fires: 0 with the fire button, 1 with the stick.
    public const string FireMode = "fire mode";
    // 1 when the stage played was drawn at random, 0 when it was the saved one.
    public const string RandomStage = "random stage";
    // The running total of kills reported to the leaderboard.
    public const string TotalKills = "total kills";
    // The option whose value shows or hides an object of the menu.
    public const string HideOption = "hide option";
}
