using VeltoEngine;

// The primary weapon's trigger: a press sets the firing flag (the weapon
// fires while it is set), a release inside the button clears it. A finger
// that slides off before lifting leaves the flag set.
public class FireButton : TouchButton
{
    public GameObject playerModel;

    protected override void StartButton()
    {
        TakeScreenRect();
        playerModel = GameObject.FindGameObjectWithTag(GameTags.PlayerModel);
    }

    protected override void Press()
    {
        ShowPressed();
        if (playerModel.animation.IsPlaying(AnimationNames.ModelIdle))
            PlayerModelClips.CrossFadeThenIdle(playerModel.animation, AnimationNames.ModelShoot, 0.1f);
        GameState.firing = true;
    }

    protected override void Release()
    {
        ShowNormal();
        GameState.firing = false;
    }
}
