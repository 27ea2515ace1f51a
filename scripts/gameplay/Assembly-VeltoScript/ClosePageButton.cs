using VeltoEngine;

// Closes a page of the menu when a touch ends on it: disables the page's
// three elements; the button itself stays enabled.
public class ClosePageButton : TouchButton
{
    public Behaviour[] hiddenItems = new Behaviour[3];

    protected override void Press()
    {
        ClickAndShowPressed();
    }

    protected override void Release()
    {
        ShowNormal();
        hiddenItems[0].enabled = false;
        hiddenItems[1].enabled = false;
        hiddenItems[2].enabled = false;
    }
}
