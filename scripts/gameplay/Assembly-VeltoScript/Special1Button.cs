using VeltoEngine;

// Launches the first special projectile while any are left.
public class Special1Button : SpecialButtonBase
{
    protected override int Count()
    {
        return GameState.specialAmmo1;
    }

    protected override void Press()
    {
        ShowPressed();
        Animation model = playerModel.animation;
        if (model.IsPlaying(AnimationNames.ModelIdle) || model.IsPlaying(AnimationNames.ModelThrow))
            PlayerModelClips.CrossFadeThenIdle(model, AnimationNames.ModelShoot, 0.2f);
        weapon.LaunchSpecial1();
    }
}
