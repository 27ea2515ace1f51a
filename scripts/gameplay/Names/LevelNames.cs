// The names by which the game's scripts load levels: the levels of the game
// bundle (content/game/bundle.txt, its level lines); a test holds the two
// equal.
public static class LevelNames
{
    // Level 0, which the engine loads first.
    public const string StartUp = "startup";
    public const string Arena = "arena";
    // Where the game goes when the player has died.
    public const string GameOver = "gameover";
    // The mobile control kit's levels.
    public const string KitRoll = "kit-roll";
    public const string KitTap = "kit-tap";
    // The first-person level.
    public const string FirstPerson = "firstperson";
    // The explosion on its own, set off on a timer.
    public const string Explosion = "explosion";

    // The control kit's stick levels: the stage game played with two
    // sticks, and first-person, over-the-shoulder and side-scrolling play.
    public const string KitTwinStick = "kit-twinstick";
    public const string KitFirstPersonStick = "kit-firstperson-stick";
    public const string KitThirdPersonStick = "kit-thirdperson-stick";
    public const string KitSideScroll = "kit-sidescroll";
}
