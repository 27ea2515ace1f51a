using VeltoEngine;

// Deletes the saved progress when a touch ends on it (the next level start
// resets it) and hides the confirmation page: the first two items with their
// objects, the third only disabled.
public class ResetProgressButton : TouchButton
{
    public Behaviour[] hiddenItems = new Behaviour[3];

    protected override void Press()
    {
        ClickAndShowPressed();
    }

    protected override void Release()
    {
        ShowNormal();
        PlayerPrefs.DeleteKey(PreferenceKeys.ProgressFlag);
        hiddenItems[0].enabled = false;
        hiddenItems[1].enabled = false;
        hiddenItems[0].gameObject.active = false;
        hiddenItems[1].gameObject.active = false;
        hiddenItems[2].enabled = false;
    }
}
