using VeltoEngine;

// Starts a reload of the primary weapon, as a coroutine of the weapon, so
// that it runs on whatever becomes of the button. Every press starts one.
public class ReloadButton : TouchButton
{
    public WeaponController weapon;

    protected override void StartButton()
    {
        TakeScreenRect();
        weapon = (WeaponController)GameObject.Find(ObjectNames.Weapon).GetComponent(ScriptNames.WeaponController);
    }

    protected override void Press()
    {
        ShowPressed();
        weapon.StartCoroutine_Auto(weapon.ReloadPrimary());
    }

    protected override void Release()
    {
        ShowNormal();
    }
}
