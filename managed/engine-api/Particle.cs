using System.Runtime.InteropServices;

namespace VeltoEngine
{
    // One particle's state as scripts would see it (60 bytes); nothing in the
    // engine API reads or writes it yet.
    [StructLayout(LayoutKind.Sequential)]
    public struct Particle
    {
#pragma warning disable 169 // laid out for the engine, no member reads it
        private Vector3 m_Position;
        private Vector3 m_Velocity;
        private float m_Size;
        private float m_Rotation;          // degrees
        private float m_AngularVelocity;   // degrees per second
        private float m_Energy;            // seconds left
        private float m_StartEnergy;
        private Color m_Color;
#pragma warning restore 169
    }
}
