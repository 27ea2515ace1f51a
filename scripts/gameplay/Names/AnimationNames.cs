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
    // The twin-stick character's clips (TwinStickShooterControl): standing,
    // aiming, running, and the action none of them interrupts.
    public const string StickIdle = "stick-idle";
    public const string StickShoot = "stick-shoot";
    public const string StickRun = "stick-run";
    public const string StickAction = "stick-action";
    // The player model's idle and shooting animations, which the fire and
    // special buttons cross-fade between, and the first special button's own.
    public const string ModelIdle = "gun-idle";
    public const string ModelShoot = "gun-shoot";
    public const string ModelThrow = "gun-throw";
}
