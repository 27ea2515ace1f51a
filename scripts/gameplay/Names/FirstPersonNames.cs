// The texts of the first-person level's scripts: the messages the character
// motor sends to its own game object, the damage message the player's shots
// send (the walker's death method bears its name), the player's animation
// clips (the view rig's, content/game/meshes/gun.scene), the input axes and
// the cursor-release key. A test holds the clips and axes equal to the bundle.
public static class FirstPersonNames
{
    // The motor's messages: leaving the ground, landing, jumping, and the
    // external-velocity message, which needs a receiver.
    public const string LeaveGroundMessage = "OnFall";
    public const string LandingMessage = "OnLand";
    public const string JumpMessage = "OnJump";
    public const string ExternalVelocityMessage = "OnExternalVelocity";

    // Sent to whatever a shot or a blast hits.
    public const string DamageMessage = "Die";

    public const string IdleAnimation = "gun-idle";
    public const string WalkAnimation = "gun-walk";
    public const string ShootAnimation = "gun-shoot";
    public const string ReloadAnimation = "gun-reload";
    public const string AfterReloadAnimation = "gun-after-reload";

    public const string HorizontalAxis = "Horizontal";
    public const string VerticalAxis = "Vertical";
    public const string MouseXAxis = "Mouse X";
    public const string MouseYAxis = "Mouse Y";
    public const string CursorReleaseKey = "escape";

    // Sent to an enemy a spawn zone has just made.
    public const string WakeUpMessage = "WakeUp";
}
