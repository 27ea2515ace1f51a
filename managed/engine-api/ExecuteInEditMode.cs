using System;

namespace VeltoEngine
{
    // Marks a script class that also runs in the editor.
    [AttributeUsage(AttributeTargets.Class)]
    public sealed class ExecuteInEditMode : Attribute
    {
    }
}
