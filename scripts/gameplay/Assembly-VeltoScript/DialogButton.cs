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

    // The window this button opened is up: the finger that opened it still
    // lifts the button's image, and does nothing more.
    protected override void TakeTouchWhileMenuBusy(Touch touch)
    {
        if (touch.phase == TouchPhase.Ended && screenRect.Contains(touch.position))
            ShowNormal();
    }

    protected abstract void OpenWindow();
}
