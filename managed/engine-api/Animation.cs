using System.Collections;
using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Handle of an animation component: plays the clips of its list by state
    // name. A name without a state logs an error and changes nothing.
    public sealed class Animation : Behaviour, IEnumerable
    {
        public void Stop()
        {
            INTERNAL_CALL_Stop(this);
        }

        public bool Play(string animation)
        {
            return Play(animation, PlayMode.StopSameLayer);
        }

        public void CrossFade(string animation, float fadeLength)
        {
            CrossFade(animation, fadeLength, PlayMode.StopSameLayer);
        }

        public void CrossFade(string animation)
        {
            CrossFade(animation, 0.3f, PlayMode.StopSameLayer);
        }

        // The named state, or null.
        public AnimationState this[string name]
        {
            get { return GetState(name); }
        }

        public IEnumerator GetEnumerator()
        {
            return new Enumerator(this);
        }

        // Visits the states in list order (queued clones included).
        private sealed class Enumerator : IEnumerator
        {
            private Animation outer;
            private int currentIndex = -1;

            internal Enumerator(Animation outer)
            {
                this.outer = outer;
            }

            public object Current
            {
                get { return outer.GetStateAtIndex(currentIndex); }
            }

            public bool MoveNext()
            {
                int count = outer.GetStateCount();
                currentIndex++;
                return currentIndex < count;
            }

            public void Reset()
            {
                currentIndex = -1;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Stop(Animation self);

        // The named state, or a queued clone of it, is playing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsPlaying(string name);

        // The value 1 as the mode queues the state behind the others. Always true.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool Play(string animation, PlayMode mode);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CrossFade(string animation, float fadeLength, PlayMode mode);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern AnimationState GetState(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern AnimationState GetStateAtIndex(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern int GetStateCount();
    }
}
