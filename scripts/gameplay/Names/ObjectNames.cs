// The names of objects the game's scripts find by name (GameObject.Find). Each
// is the name of an object in the game bundle's levels.
public static class ObjectNames
{
    // Where a character of the control kit starts (the tap and stick control
    // schemes move their character there at start).
    public const string StartPoint = "Start Point";
}
