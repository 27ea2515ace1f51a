// The texts the front-end scripts share with each other and with the game's
// data: the class names the script-language scripts look their scroll lists
// up by (GetComponent(string); each equals that module's class name), the
// style names the game's skin must hold, shared captions and the menu
// level's name.
public static class FrontEndNames
{
    public const string ScrollList = "ScrollList";
    public const string ScrollList2D = "ScrollList2D";

    // The level the pause window's quit button returns to.
    public const string MenuLevel = "menu";

    // The dialog windows' style and their buttons' style (the pause window,
    // the confirmation dialogs, the showcase's popup and navigation).
    public const string WindowStyle = "menu window";
    public const string ButtonStyle = "menu button";

    // The page buttons' captions; the showcase's next button shares the second.
    public const string PreviousCaption = "Back";
    public const string NextCaption = "Next";
}
