// Selects primary weapon 0 (the skinned model); the upper selection button.
public class FirstWeaponButton : WeaponSelectButton
{
    protected override float PlaceY()
    {
        return 0.7f;
    }

    protected override int WeaponIndex()
    {
        return 0;
    }

    protected override string OtherButtonName()
    {
        return ObjectNames.SecondWeaponButton;
    }
}
