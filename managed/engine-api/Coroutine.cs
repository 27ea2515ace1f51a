using System;
using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Handle of a running coroutine, made by the engine only. Yielding it makes
    // the yielding coroutine wait until this one has finished.
    public sealed class Coroutine : YieldInstruction
    {
#pragma warning disable 169, 649 // written by the engine only
        private IntPtr m_Ptr;
#pragma warning restore 169, 649

        private Coroutine()
        {
        }

        ~Coroutine()
        {
            ReleaseCoroutine();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void ReleaseCoroutine();
    }
}
