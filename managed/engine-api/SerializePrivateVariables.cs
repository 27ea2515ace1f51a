using System;

namespace VeltoEngine
{
    // On a script class: all its non-public fields are serialized.
    public sealed class SerializePrivateVariables : Attribute
    {
    }
}
