// The names by which the game's scripts load levels: the levels of the game
// bundle (content/game/bundle.txt, its level lines); a test holds the two
// equal.
public static class LevelNames
{
    // Level 0, which the engine loads first.
    public const string StartUp = "startup";
    public const string Arena = "arena";
    // The explosion on its own, set off on a timer.
    public const string Explosion = "explosion";
}
