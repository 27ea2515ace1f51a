// The paths by which the game's scripts load resources (Resources.Load):
// the resource lines of the game bundle (content/game/resources.scene); a
// test holds the two equal. Paths are lower case.
public static class ResourcePaths
{
}
