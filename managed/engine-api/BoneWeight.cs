using System;

namespace VeltoEngine
{
    // The skinning weights of one vertex: four weights, then the four bone
    // indices they apply to. Bone weights come from meshes.
    public struct BoneWeight
    {
#pragma warning disable 649 // written by the engine only
        private float m_Weight0;
        private float m_Weight1;
        private float m_Weight2;
        private float m_Weight3;
        private int m_BoneIndex0;
        private int m_BoneIndex1;
        private int m_BoneIndex2;
        private int m_BoneIndex3;
#pragma warning restore 649

        public float weight0
        {
            get { return m_Weight0; }
        }

        public float weight1
        {
            get { return m_Weight1; }
        }

        public float weight2
        {
            get { return m_Weight2; }
        }

        public float weight3
        {
            get { return m_Weight3; }
        }

        public int boneIndex0
        {
            get { return m_BoneIndex0; }
        }

        public int boneIndex1
        {
            get { return m_BoneIndex1; }
        }

        public int boneIndex2
        {
            get { return m_BoneIndex2; }
        }

        public int boneIndex3
        {
            get { return m_BoneIndex3; }
        }

        public override int GetHashCode()
        {
            return m_BoneIndex0 ^ (m_BoneIndex1 << 2) ^ (m_BoneIndex2 >> 2) ^ (m_BoneIndex3 >> 1) ^
                (BitConverter.SingleToInt32Bits(m_Weight0) << 5) ^ (BitConverter.SingleToInt32Bits(m_Weight1) << 4) ^
                (BitConverter.SingleToInt32Bits(m_Weight2) >> 4) ^ (BitConverter.SingleToInt32Bits(m_Weight3) >> 3);
        }

        // The indices first, then the weights exactly (NaN equals NaN).
        public override bool Equals(object other)
        {
            if (!(other is BoneWeight))
                return false;
            BoneWeight b = (BoneWeight)other;
            if (m_BoneIndex0 != b.m_BoneIndex0 || m_BoneIndex1 != b.m_BoneIndex1 || m_BoneIndex2 != b.m_BoneIndex2 ||
                m_BoneIndex3 != b.m_BoneIndex3)
                return false;
            Vector4 weights = new Vector4(m_Weight0, m_Weight1, m_Weight2, m_Weight3);
            return weights.EqualsExactly(new Vector4(b.m_Weight0, b.m_Weight1, b.m_Weight2, b.m_Weight3));
        }
    }
}
