// Selects primary weapon 1 (the mesh model); the lower selection button.
public class SecondWeaponButton : WeaponSelectButton
{
    protected override float PlaceY()
    {
        return 0.6f;
    }

    protected override int WeaponIndex()
    {
        return 1;
    }

    protected override string OtherButtonName()
    {
        return ObjectNames.FirstWeaponButton;
    }
}
