namespace VeltoEngine
{
    // Which other states a play or cross-fade stops or fades out: those of the
    // target's layer, or those of every layer. Play with the value 1 queues
    // the state behind the others instead.
    public enum PlayMode
    {
        StopSameLayer = 0,
        StopAll = 4,
    }
}
