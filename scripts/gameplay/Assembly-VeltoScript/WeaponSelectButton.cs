using VeltoEngine;

// What the two weapon selection buttons share. They stand one above the
// other at the right-hand side and act as a radio group: a press selects the
// button's primary weapon, shows its model and sends Deselect to the other
// button, which shows its normal image. At start the button of the selected
// weapon shows itself pressed and sets the models.
public abstract class WeaponSelectButton : TouchButton
{
    public const float PlaceX = 0.83f;
    // The message the other button receives.
    public const string DeselectMessage = "Deselect";

    public GameObject skinnedWeaponModel;
    public GameObject meshWeaponModel;
    public GameObject otherButton;

    protected override void StartButton()
    {
        Vector3 place = transform.position;
        place.x = PlaceX;
        transform.position = place;
        place = transform.position;
        place.y = PlaceY();
        transform.position = place;
        TakeScreenRect();
        meshWeaponModel = GameObject.Find(ObjectNames.MeshWeaponModel);
        skinnedWeaponModel = GameObject.Find(ObjectNames.SkinnedWeaponModel);
        otherButton = GameObject.Find(OtherButtonName());
        if (GameState.weaponIndex == WeaponIndex())
        {
            ShowPressed();
            ShowModels();
        }
    }

    protected override void Press()
    {
        audio.PlayOneShot(clickSound);
        ShowPressed();
        GameState.weaponIndex = WeaponIndex();
        ShowModels();
        otherButton.SendMessage(DeselectMessage);
    }

    public void Deselect()
    {
        ShowNormal();
    }

    // Weapon 0 is the skinned model, weapon 1 the mesh model.
    private void ShowModels()
    {
        bool first = WeaponIndex() == 0;
        ((SkinnedMeshRenderer)skinnedWeaponModel.GetComponent(typeof(SkinnedMeshRenderer))).enabled = first;
        ((MeshRenderer)meshWeaponModel.GetComponent(typeof(MeshRenderer))).enabled = !first;
    }

    protected abstract float PlaceY();
    protected abstract int WeaponIndex();
    protected abstract string OtherButtonName();
}
