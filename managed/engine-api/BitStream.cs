using System;
using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // The state of a network view being written or read, handed to
    // OnSerializeNetworkView. One Serialize call per value, in the same order
    // on both sides: while writing it packs the value, while reading it
    // replaces it. The stream is valid only during that call; using a kept
    // stream afterwards throws.
    public sealed class BitStream
    {
#pragma warning disable 169, 649 // written by the engine only
        private IntPtr m_Ptr;
#pragma warning restore 169, 649

        // Values within this of the last one sent count as unchanged.
        private const float kDefaultMaxDelta = 1e-5f;

        private BitStream()
        {
        }

        public extern bool isReading
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool isWriting
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public void Serialize(ref bool value)
        {
            Serializeb(ref value);
        }

        public void Serialize(ref int value)
        {
            Serializei(ref value);
        }

        public void Serialize(ref float value)
        {
            Serializef(ref value, kDefaultMaxDelta);
        }

        public void Serialize(ref float value, float maxDelta)
        {
            Serializef(ref value, maxDelta);
        }

        public void Serialize(ref Vector3 value)
        {
            INTERNAL_CALL_Serializev(this, ref value, kDefaultMaxDelta);
        }

        public void Serialize(ref Vector3 value, float maxDelta)
        {
            INTERNAL_CALL_Serializev(this, ref value, maxDelta);
        }

        public void Serialize(ref Quaternion value)
        {
            INTERNAL_CALL_Serializeq(this, ref value, kDefaultMaxDelta);
        }

        public void Serialize(ref Quaternion value, float maxDelta)
        {
            INTERNAL_CALL_Serializeq(this, ref value, maxDelta);
        }

        public void Serialize(ref NetworkViewID value)
        {
            INTERNAL_CALL_Serializen(this, ref value);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Serializeb(ref bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Serializei(ref int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Serializef(ref float value, float maxDelta);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Serializev(BitStream self, ref Vector3 value, float maxDelta);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Serializeq(BitStream self, ref Quaternion value, float maxDelta);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Serializen(BitStream self, ref NetworkViewID value);
    }
}
