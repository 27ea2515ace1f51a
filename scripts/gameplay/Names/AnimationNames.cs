// The names of the animation clips the game's scripts play by name: clips of
// the game bundle's meshes (content/game/meshes), which a test holds equal.
public static class AnimationNames
{
    // The player's view rig when hurt, and its two deaths.
    public const string PlayerHurt = "gun-hurt";
    public const string PlayerDeath1 = "gun-death1";
    public const string PlayerDeath2 = "gun-death2";
    // The player model's idle and shooting animations, which the fire and
    // special buttons cross-fade between, and the first special button's own.
    public const string ModelIdle = "gun-idle";
    public const string ModelShoot = "gun-shoot";
    public const string ModelThrow = "gun-throw";
}
