using System;

namespace VeltoEngine
{
    // Marks a public field of a script that a property panel does not show.
    public sealed class HideInInspector : Attribute
    {
    }
}
