// The texts of the tags the game's scripts test and set. Each is a tag of
// the game bundle (content/game/bundle.txt: the engine's "Player", the others
// its tag-name lines); a test holds the two equal.
public static class GameTags
{
    // The player's object; also the name the player object is found by.
    public const string Player = "Player";
    public const string Enemy = "Enemy";
    // An enemy once it has died.
    public const string DeadEnemy = "DeadEnemy";
    // The player's bullets, which enemies count as hits.
    public const string Bullet = "Bullet";
    // Surfaces on which a bullet sparks.
    public const string Impact = "Impact";
    // A fuse grenade that went off: it stuns enemies.
    public const string Stun = "Stun";
    // An impact grenade that went off: a heavy hit.
    public const string Blast = "Blast";
    // The player's model, whose animations the weapon buttons play.
    public const string PlayerModel = "PlayerModel";
}
