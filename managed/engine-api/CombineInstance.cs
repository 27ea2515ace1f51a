namespace VeltoEngine
{
    // One input of Mesh.CombineMeshes: a mesh (null is skipped), the submesh
    // taken from it and its placement. Only the engine reads the fields.
    public struct CombineInstance
    {
#pragma warning disable 0169
        private Mesh m_Mesh;
        private int m_SubMeshIndex;
        private Matrix4x4 m_Transform;
#pragma warning restore 0169
    }
}
