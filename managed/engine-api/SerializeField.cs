using System;

namespace VeltoEngine
{
    // Marks a non-public field of a script for serialization.
    public sealed class SerializeField : Attribute
    {
    }
}
