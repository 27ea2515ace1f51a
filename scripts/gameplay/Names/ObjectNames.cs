// The names of the scene objects the game's scripts find by name
// (GameObject.Find). The game-state object is named after its script and is
// found by ScriptNames.GameState. A test holds each name to an object of the
// game bundle's playing levels.
public static class ObjectNames
{
    // The GUI texture showing the player's health as a picture.
    public const string HealthBar = "Health Bar";
    // The on-screen fire button, hidden while the stick fires.
    public const string FireButton = "Fire Button";
    // The HUD texts of the weapon's counters.
    public const string AmmoCounter = "Ammo Counter";
    public const string Special1Counter = "Special1 Counter";
    public const string Special2Counter = "Special2 Counter";
    // Where a character of the control kit starts (the tap and stick control
    // schemes move their character there at start).
    public const string StartPoint = "Start Point";

    // The effect every enemy clones where a bullet hits it.
    public const string HitEffect = "Hit Effect";
    // The menu's confirmation dialog, which two menu buttons open.
    public const string ConfirmDialog = "Confirm Dialog";
    // The weapon's object (it carries WeaponController).
    public const string Weapon = "Gun";
    // The two primary weapons' models: the skinned one shows weapon 0, the
    // mesh one weapon 1.
    public const string SkinnedWeaponModel = "Rifle";
    public const string MeshWeaponModel = "Blaster";
    // The two weapon selection buttons.
    public const string FirstWeaponButton = "Weapon 1 Button";
    public const string SecondWeaponButton = "Weapon 2 Button";
}
