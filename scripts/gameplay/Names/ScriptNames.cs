// The class names by which the game's scripts take components
// (GetComponent(string)); each equals the name of its script class, which a
// test holds equal.
public static class ScriptNames
{
    // Also the name of the game-state object, so that one text finds both.
    public const string GameState = "GameState";
    public const string HealthBar = "HealthBar";

    // The player's damage receiver, taken from the player object by the enemies.
    public const string PlayerVitals = "PlayerVitals";
    public const string WeaponController = "WeaponController";
    public const string ConfirmDialog = "ConfirmDialog";
    public const string LeaderboardService = "LeaderboardService";
}
