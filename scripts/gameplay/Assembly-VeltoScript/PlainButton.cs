// A button that only swaps its pressed and normal images.
public class PlainButton : TouchButton
{
    protected override void Press()
    {
        ShowPressed();
    }

    protected override void Release()
    {
        ShowNormal();
    }
}
