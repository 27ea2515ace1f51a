using VeltoEngine;

// What the two special-projectile buttons share: the player model and the
// weapon found at start, and a gate that ignores the frame's touches while
// the button's count is empty.
public abstract class SpecialButtonBase : TouchButton
{
    public GameObject playerModel;
    public WeaponController weapon;

    protected override void StartButton()
    {
        TakeScreenRect();
        playerModel = GameObject.FindGameObjectWithTag(GameTags.PlayerModel);
        weapon = (WeaponController)GameObject.Find(ObjectNames.Weapon).GetComponent(ScriptNames.WeaponController);
    }

    protected override bool ReadsTouches()
    {
        return Count() > 0;
    }

    protected override void Release()
    {
        ShowNormal();
    }

    // The count of the button's projectile.
    protected abstract int Count();
}
