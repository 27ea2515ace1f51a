using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Drawing that bypasses the cameras' render queues.
    public sealed class Graphics
    {
        public Graphics()
        {
        }

        // Screen-space texture drawing for the immediate-mode GUI.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void DrawTexture(ref InternalDrawTextureArguments arguments);
    }
}
