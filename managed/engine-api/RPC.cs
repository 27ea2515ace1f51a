using System;

namespace VeltoEngine
{
    // Marks a script method that other peers may call by name over the
    // network; a method without it is never called from the network.
    [AttributeUsage(AttributeTargets.Method, AllowMultiple = false)]
    public sealed class RPC : Attribute
    {
    }
}
