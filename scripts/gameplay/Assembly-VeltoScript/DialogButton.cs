using VeltoEngine;

// What the two buttons that open a window of the menu's confirmation dialog
// share: the dialog found at start by its object's name and its class name.
public abstract class DialogButton : TouchButton
{
    public ConfirmDialog dialog;

    protected override void StartButton()
    {
        TakeScreenRect();
        dialog = (ConfirmDialog)GameObject.Find(ObjectNames.ConfirmDialog).GetComponent(ScriptNames.ConfirmDialog);
    }

    protected override void Press()
    {
        ClickAndShowPressed();
        OpenWindow();
    }

    protected override void Release()
    {
        ShowNormal();
    }

    protected abstract void OpenWindow();
}
