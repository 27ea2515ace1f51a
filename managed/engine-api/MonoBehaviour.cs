using System.Collections;
using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Base class of every script component; the engine creates and binds its
    // instances and calls its lifecycle, per-frame and message methods.
    public class MonoBehaviour : Behaviour
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern MonoBehaviour();

        public static void Log(object message)
        {
            Debug.Log(message);
        }

        // Calls the named parameterless method of this script once after the delay.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Invoke(string methodName, float time);

        // Starts a coroutine on this behaviour; null when it ended in its first
        // step or could not start.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Coroutine StartCoroutine_Auto(IEnumerator routine);

        public extern bool useGUILayout
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
