using System;

namespace VeltoEngine
{
    // Marks an internal call without a managed wrapper; the engine does not read it.
    public sealed class WrapperlessIcall : Attribute
    {
    }
}
