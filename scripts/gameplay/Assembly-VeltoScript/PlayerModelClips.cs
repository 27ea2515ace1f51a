using VeltoEngine;

// The player model's clips that play once (a shot's kick, a flinch). Such a
// clip leaves the model still when it ends, and the buttons cross-fade to the
// shot only from the idle: so the idle is queued behind it and plays again
// once the clip has played out. The next cross-fade of the model takes the
// queued idle off again; behind a looping clip it waits for that cross-fade.
public static class PlayerModelClips
{
    // The mode in which Animation.Play queues the state behind the others.
    private const PlayMode kQueued = (PlayMode)1;

    public static void CrossFadeThenIdle(Animation model, string clip, float fadeLength)
    {
        model.CrossFade(clip, fadeLength);
        model.Play(AnimationNames.ModelIdle, kQueued);
    }
}
