// The names of the game's own layers (content/game/bundle.txt, its
// layer-name lines) and their numbers; a test holds the two equal.
public static class GameLayers
{
    // The player's own layer, which the camera dolly looks through.
    public const string Player = "Player";
    public const int PlayerLayer = 8;
    // Objects the camera stops drawing beyond 100, 300, 500 and 1000 units.
    public const string NearDetail = "Near Detail";
    public const int NearDetailLayer = 28;
    public const string MidDetail = "Mid Detail";
    public const int MidDetailLayer = 29;
    public const string FarDetail = "Far Detail";
    public const int FarDetailLayer = 30;
    public const string Landmark = "Landmark";
    public const int LandmarkLayer = 31;
}
