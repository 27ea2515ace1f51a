// Opens the dialog's fire-mode window (the fire button or the stick).
public class FireModeButton : DialogButton
{
    protected override void OpenWindow()
    {
        dialog.OpenOption();
    }
}
