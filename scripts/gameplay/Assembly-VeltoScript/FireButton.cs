using System.Collections.Generic;
using VeltoEngine;

// The primary weapon's trigger: a press sets the firing flag (the weapon
// fires while it is set). The trigger stays held while a finger that pressed
// it is down, and lets go when the last of them lifts or is cancelled,
// wherever: a thumb that drifts off the trigger stops firing when it lifts,
// and a second finger tapping the trigger does not stop the first. A touch
// that ends on the button lets go of it only when no finger holds it (the
// button's own rule). A pause lets go of it too: after the pause the trigger
// fires again only when pressed again.
public class FireButton : TouchButton
{
    public GameObject playerModel;
    // The fingers that pressed the trigger and are still down.
    readonly List<int> holdingFingers = new List<int>();

    protected override void StartButton()
    {
        TakeScreenRect();
        playerModel = GameObject.FindGameObjectWithTag(GameTags.PlayerModel);
    }

    protected override void TakeTouch(Touch touch)
    {
        bool inside = screenRect.Contains(touch.position);
        if (touch.phase == TouchPhase.Began && inside)
        {
            if (!holdingFingers.Contains(touch.fingerId))
                holdingFingers.Add(touch.fingerId);
            Press();
        }
        else if ((touch.phase == TouchPhase.Ended || touch.phase == TouchPhase.Canceled) &&
            holdingFingers.Remove(touch.fingerId))
        {
            if (holdingFingers.Count == 0)
                Release();
        }
        else if (touch.phase == TouchPhase.Ended && inside && holdingFingers.Count == 0)
        {
            Release();
        }
    }

    protected override void WhilePaused()
    {
        if (holdingFingers.Count > 0 || GameState.firing)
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
        holdingFingers.Clear();
    }
}
