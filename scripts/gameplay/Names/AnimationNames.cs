// The names of the animation clips the game's scripts play by name: clips of
// the game bundle's meshes (content/game/meshes), which a test holds equal.
public static class AnimationNames
{
    // The player's view rig when hurt, and its two deaths.
    public const string PlayerHurt = "gun-hurt";
    public const string PlayerDeath1 = "gun-death1";
    public const string PlayerDeath2 = "gun-death2";

    // The enemy's clips started by prefix and number: taunt1..3, strike1..2,
    // hit1..3 and death1..3 (only 1 and 2 of the hits and deaths are started).
    public const string EnemyTaunt = "taunt";
    public const string EnemyStrike = "strike";
    public const string EnemyHit = "hit";
    public const string EnemyDeath = "death";
    // The player model's idle and shooting clips: the fire and special
    // buttons cross-fade between them, and the twin-stick character
    // (TwinStickShooterControl) stands and aims with them; the first special
    // button's own clip.
    public const string ModelIdle = "idle";
    public const string ModelShoot = "shoot";
    public const string ModelThrow = "gun-throw";
    // The twin-stick character's run and its action, which none of its
    // choices interrupts.
    public const string StickRun = "stick-run";
    public const string StickAction = "stick-action";
}
