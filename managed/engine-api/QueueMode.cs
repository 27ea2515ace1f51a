namespace VeltoEngine
{
    // When a queued play starts: once the other states have completed, or at once.
    public enum QueueMode
    {
        CompleteOthers = 0,
        PlayNow = 2,
    }
}
