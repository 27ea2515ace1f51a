using System;
using System.Reflection;

namespace VeltoEngine
{
    // Reflection entry points the engine calls when an argument does not fit a
    // script method's parameter: the runtime converts it or throws.
    public static class SetupCoroutine
    {
        public static object InvokeMember(object target, string name, object argument)
        {
            object[] arguments = null;
            if (argument != null)
                arguments = new object[] { argument };
            const BindingFlags flags = BindingFlags.InvokeMethod | BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic;
            return target.GetType().InvokeMember(name, flags, null, target, arguments, null, null, null);
        }

        public static object InvokeStatic(Type type, string name, object argument)
        {
            object[] arguments = null;
            if (argument != null)
                arguments = new object[] { argument };
            const BindingFlags flags = BindingFlags.InvokeMethod | BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic;
            return type.InvokeMember(name, flags, null, null, arguments, null, null, null);
        }
    }
}
