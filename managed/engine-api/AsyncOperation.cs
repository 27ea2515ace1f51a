using System;
using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Handle of a native background operation (a level load), made by the
    // engine only; holds one reference of it until finalized. Yielding it from
    // a coroutine continues the coroutine when the operation completes.
    public class AsyncOperation : YieldInstruction
    {
#pragma warning disable 169, 649 // written by the engine only
        internal IntPtr m_Ptr;
#pragma warning restore 169, 649

        public AsyncOperation()
        {
        }

        // The release runs on the main thread (the engine queues it); nothing
        // may escape a finalizer.
        ~AsyncOperation()
        {
            try
            {
                InternalDestroy();
            }
            catch
            {
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void InternalDestroy();
    }
}
