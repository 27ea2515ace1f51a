using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // The playback of one clip inside an Animation. Made by the engine only;
    // a state that went away raises NullReferenceException from its setters.
    public sealed class AnimationState : TrackedReference
    {
        public AnimationState()
        {
        }

        // Takes effect at the Animation's next update (states are re-sorted by layer).
        public extern int layer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float speed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern WrapMode wrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
