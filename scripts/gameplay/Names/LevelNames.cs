// The names by which the game's scripts load levels: the levels of the game
// bundle (content/game/bundle.txt, its level lines); a test holds the two
// equal. The stage levels are named by StagePrefix and the stage number
// (StagePrefix + 1 ... StagePrefix + StageLevelCount).
public static class LevelNames
{
    // Level 0, which the engine loads first.
    public const string StartUp = "startup";
    // Level 1, where the start-up level goes: the game's menu, which the
    // pause window's quit button (FrontEndNames.MenuLevel) also loads.
    public const string Menu = "menu";
    // The playing levels: the arena, once for each stage.
    public const string StagePrefix = "stage";
    public const int StageLevelCount = 9;
    // Where the game goes when the player has died.
    public const string GameOver = "gameover";
    // Where the game goes when a stage is cleared: it loads the saved stage.
    public const string NextStage = "nextstage";
    // The mobile control kit's levels.
    public const string KitRoll = "kit-roll";
    public const string KitTap = "kit-tap";
    // The first-person level.
    public const string FirstPerson = "firstperson";
    // The front end's help pages and skin showcase, opened from the menu.
    public const string FrontEnd = "frontend";
    public const string Showcase = "showcase";
    // The explosion on its own, set off on a timer.
    public const string Explosion = "explosion";

    // The control kit's stick levels: the stage game played with two
    // sticks, and first-person, over-the-shoulder and side-scrolling play.
    public const string KitTwinStick = "kit-twinstick";
    public const string KitFirstPersonStick = "kit-firstperson-stick";
    public const string KitThirdPersonStick = "kit-thirdperson-stick";
    public const string KitSideScroll = "kit-sidescroll";
}
