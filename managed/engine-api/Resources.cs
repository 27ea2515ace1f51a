using System;
using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // The game's resource assets by path, without a scene reference.
    public sealed class Resources
    {
        // Any resource stored under the path (any letter case), or null.
        public static Object Load(string path)
        {
            return Load(path, typeof(Object));
        }

        // The first resource under the path that is of the type, or the first
        // component of the type of a game object stored there; null when none
        // is. A null type throws NullReferenceException.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object Load(string path, Type systemTypeInstance);
    }
}
