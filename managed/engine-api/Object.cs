using System.Runtime.InteropServices;

namespace VeltoEngine
{
    // Handle of an engine object. Only the engine writes its fields: binding the
    // handle stores both, destroying the engine object clears the native pointer.
    // The layout is fixed because native code reads both fields in place.
    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
#pragma warning disable 169, 649 // written by the engine only
        private int m_InstanceID;
        private System.IntPtr m_NativeObject;
#pragma warning restore 169, 649
    }
}
