using VeltoEngine;

// Launches the second special projectile while any are left.
public class Special2Button : SpecialButtonBase
{
    protected override int Count()
    {
        return GameState.specialAmmo2;
    }

    protected override void Press()
    {
        ShowPressed();
        if (playerModel.animation.IsPlaying(AnimationNames.ModelIdle))
            PlayerModelClips.CrossFadeThenIdle(playerModel.animation, AnimationNames.ModelShoot, 0.2f);
        weapon.LaunchSpecial2();
    }
}
