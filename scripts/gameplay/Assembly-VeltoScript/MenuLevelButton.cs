using VeltoEngine;

// Goes to the menu level at a press.
public class MenuLevelButton : TouchButton
{
    protected override void Press()
    {
        Click();
        Application.LoadLevel(LevelNames.Menu);
        ShowPressed();
    }
}
