// The paths by which the game's scripts load resources (Resources.Load):
// the resource lines of the game bundle (content/game/resources.scene); a
// test holds the two equal. Paths are lower case.
public static class ResourcePaths
{
    // The explosion's textures: sheets 1 and 2 hold two images side by side.
    public const string ExplosionBurst = "explosion/burst";
    public const string ExplosionSmoke = "explosion/smoke";
    public const string ExplosionPlume = "explosion/plume";
    public const string ExplosionFallout = "explosion/fallout";
    public const string ExplosionHaze = "explosion/haze";
    public const string ExplosionDistortion = "explosion/distortion";
}
