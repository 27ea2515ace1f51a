using System;
using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Handle of an audio source: plays a clip on its main voice and clips
    // played once on voices of their own.
    public class AudioSource : Behaviour
    {
        // Clamped to 0..1.
        public extern float volume
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The playback speed factor (1 = the clip's own frequency).
        public extern float pitch
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Another clip (or none) stops the source first; the same clip does not.
        public extern AudioClip clip
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Starts after delay samples at 44.1 kHz, counted from the next frame's mix clock.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Play(ulong delay);

        public void Play()
        {
            Play(0);
        }

        public void Stop()
        {
            INTERNAL_CALL_Stop(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Stop(AudioSource self);

        // A null or destroyed clip plays nothing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void PlayOneShot(AudioClip clip, float volumeScale);

        public void PlayOneShot(AudioClip clip)
        {
            PlayOneShot(clip, 1.0f);
        }

        // Plays the clip once from a temporary game object at the position,
        // destroyed when the clip has played. A null clip raises before
        // anything is made.
        public static void PlayClipAtPoint(AudioClip clip, Vector3 position, float volume)
        {
            if (clip == null)
                throw new NullReferenceException("PlayClipAtPoint needs a clip");
            GameObject gameObject = new GameObject("One shot audio");
            gameObject.transform.position = position;
            AudioSource source = (AudioSource)gameObject.AddComponent(typeof(AudioSource));
            source.clip = clip;
            source.volume = volume;
            source.Play();
            Destroy(gameObject, clip.length);
        }
    }
}
