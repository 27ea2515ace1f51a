// The texts the game's scripts show on the HUD: the prefixes of the counters
// and the one-line messages.
public static class HudTexts
{
    public const string StagePrefix = "STAGE ";
    public const string KillsPrefix = "KILLS ";
    // Between the kills of the stage and the kills it takes to clear it.
    public const string KillsSeparator = " / ";
    public const string ScorePrefix = "SCORE ";
    public const string StageStartMessage = "GET READY";
    public const string StageClearedMessage = "STAGE CLEARED";
    public const string ReloadMessage = "RELOADING";

    // An enemy killed far from the player; the pickups' messages.
    public const string LongShotMessage = "LONG SHOT!";
    public const string Special1PickupMessage = "+1 STUN GRENADE";
    public const string Special2PickupMessage = "+1 IMPACT GRENADE";
    public const string HealthPickupMessage = "HEALTH RESTORED";
}
