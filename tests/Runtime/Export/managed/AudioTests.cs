using System;
using System.Runtime.CompilerServices;
using VeltoEngine;
using Object = VeltoEngine.Object;

// Native state the audio tests read (SceneBindingTests.cpp).
public static class AudioTestHooks
{
    // A clip of the given length in frames at 24 kHz, its sound made.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern AudioClip MakeClip(int frames);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern ulong PendingDelay(AudioSource source);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool IsPlaying(AudioSource source);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int OneShotCount(AudioSource source);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern float Volume(AudioSource source);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern float Pitch(AudioSource source);
}

// The audio classes on an audio manager whose output runs at 24 kHz.
public static class AudioTests
{
    private static AudioSource MakeSource()
    {
        return (AudioSource)new GameObject("Speaker").AddComponent(typeof(AudioSource));
    }

    public static void PlayConvertsTheDelayToTheOutputRate()
    {
        SceneTestHooks.ClearScene();
        AudioSource source = MakeSource();
        source.clip = AudioTestHooks.MakeClip(24000);
        source.Play(88200);
        Expect.True(AudioTestHooks.IsPlaying(source), "playing at once");
        Expect.Equal(48000UL, AudioTestHooks.PendingDelay(source), "delay at 24 kHz");
        source.Stop();
        source.Play();
        Expect.Equal(0UL, AudioTestHooks.PendingDelay(source), "no delay");
        source.Stop();
        Expect.False(AudioTestHooks.IsPlaying(source), "stopped");
    }

    public static void VolumePitchAndLength()
    {
        SceneTestHooks.ClearScene();
        AudioSource source = MakeSource();
        source.volume = 1.5f;
        Expect.Equal(1.0f, AudioTestHooks.Volume(source), "volume clamped above");
        source.volume = -1.0f;
        Expect.Equal(0.0f, AudioTestHooks.Volume(source), "volume clamped below");
        source.pitch = 0.5f;
        Expect.Equal(0.5f, AudioTestHooks.Pitch(source), "pitch");
        AudioClip clip = AudioTestHooks.MakeClip(36000);
        Expect.Equal(1.5f, clip.length, "length in seconds");
    }

    public static void PlayOneShotWithoutAClipDoesNothing()
    {
        SceneTestHooks.ClearScene();
        AudioSource source = MakeSource();
        source.PlayOneShot(null);
        source.PlayOneShot(null, 0.5f);
        Expect.Equal(0, AudioTestHooks.OneShotCount(source), "nothing played");
        source.PlayOneShot(AudioTestHooks.MakeClip(2400));
        Expect.Equal(1, AudioTestHooks.OneShotCount(source), "a clip plays");
        Object.DestroyImmediate(source.gameObject);
        source.PlayOneShot(null, 1.0f);   // a destroyed source raises nothing either
    }

    public static void PlayClipAtPointWithoutAClipRaisesAndLeavesNothing()
    {
        SceneTestHooks.ClearScene();
        bool raised = false;
        try {
            AudioSource.PlayClipAtPoint(null, new Vector3(1, 2, 3), 1.0f);
        } catch (NullReferenceException) {
            raised = true;
        }
        Expect.True(raised, "null clip raises");
        Expect.True(GameObject.Find("One shot audio") == null, "no game object left");

        AudioSource.PlayClipAtPoint(AudioTestHooks.MakeClip(2400), new Vector3(1, 2, 3), 0.5f);
        GameObject made = GameObject.Find("One shot audio");
        Expect.True(made != null, "a clip makes its game object");
        Expect.Near(new Vector3(1, 2, 3), made.transform.position, 1e-6f, "at the point");
        Expect.True(AudioTestHooks.IsPlaying((AudioSource)made.GetComponent(typeof(AudioSource))), "playing");
    }
}
