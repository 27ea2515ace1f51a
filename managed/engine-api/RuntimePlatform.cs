namespace VeltoEngine
{
    // The platform the player runs on; this player is always the handheld one.
    public enum RuntimePlatform
    {
        HandheldPlayer = 8,
    }
}
