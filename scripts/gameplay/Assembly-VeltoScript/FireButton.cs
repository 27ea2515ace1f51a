using VeltoEngine;

// The primary weapon's trigger: a press sets the firing flag (the weapon
// fires while it is set), a release inside the button clears it. The finger
// that pressed it also releases it wherever it lifts or is cancelled: a thumb
// that drifts off the trigger stops firing when it lifts, rather than firing
// out the clip. A pause lets go of it too: after the pause the trigger fires
// again only when pressed again.
public class FireButton : TouchButton
{
    public GameObject playerModel;
    // The finger holding the trigger; -1: none.
    int triggerFinger = -1;

    protected override void StartButton()
    {
        TakeScreenRect();
        playerModel = GameObject.FindGameObjectWithTag(GameTags.PlayerModel);
    }

    // The button's own rule, then the holding finger's lift wherever it is.
    protected override void TakeTouch(Touch touch)
    {
        base.TakeTouch(touch);
        bool lifted = touch.phase == TouchPhase.Ended || touch.phase == TouchPhase.Canceled;
        if (touch.phase == TouchPhase.Began && screenRect.Contains(touch.position))
            triggerFinger = touch.fingerId;
        else if (lifted && touch.fingerId == triggerFinger)
            Release();
    }

    protected override void WhilePaused()
    {
        if (triggerFinger != -1 || GameState.firing)
            Release();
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
        triggerFinger = -1;
    }
}
