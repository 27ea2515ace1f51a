using VeltoEngine;

// Goes to the level named by `level` at a press: the menu's ways to the front
// end's help pages and skin showcase.
public class LevelButton : TouchButton
{
    public string level = "";

    protected override void Press()
    {
        Click();
        Application.LoadLevel(level);
        ShowPressed();
    }
}
