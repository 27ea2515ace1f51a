using System;
using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // A timed call of an animation clip into scripts. The event handed to a
    // script's event method refers to the clip's own event during the call
    // only and does not own it; an owned event is freed by the finalizer.
    public sealed class AnimationEvent
    {
#pragma warning disable 169, 649 // written by the engine only
        private IntPtr m_Ptr;
        private int m_Owned;
#pragma warning restore 169, 649

        ~AnimationEvent()
        {
            try
            {
                if (m_Owned != 0)
                    Destroy();
            }
            catch
            {
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Destroy();
    }
}
