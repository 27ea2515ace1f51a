using System;
using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Handle of a native background operation (a level load); holds one
    // reference of it until finalized. Yielding it from a coroutine continues
    // the coroutine when the operation completes.
    // TODO: isDone and progress come with background loading.
    public class AsyncOperation : YieldInstruction
    {
#pragma warning disable 169, 649 // written by the engine only
        internal IntPtr m_Ptr;
#pragma warning restore 169, 649

        public AsyncOperation()
        {
        }

        ~AsyncOperation()
        {
            InternalDestroy();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void InternalDestroy();
    }
}
