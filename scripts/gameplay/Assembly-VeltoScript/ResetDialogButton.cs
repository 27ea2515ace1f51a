// Opens the dialog's window that confirms deleting the saved progress.
public class ResetDialogButton : DialogButton
{
    protected override void OpenWindow()
    {
        dialog.OpenReset();
    }
}
