using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Handle of a shader; scripts find shaders by name and never make them.
    public sealed class Shader : Object
    {
        private Shader()
        {
        }

        // The shader registered under the name (an older name of a built-in
        // shader finds it too), or null.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Shader Find(string name);

        // False when no subshader of the shader can run on this device.
        public extern bool isSupported
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
