namespace VeltoEngine
{
    // One input of Mesh.CombineMeshes: a mesh (null is skipped), the submesh
    // taken from it and its placement. Read only by the engine.
    public struct CombineInstance
    {
        private Mesh m_Mesh;
        private int m_SubMeshIndex;
        private Matrix4x4 m_Transform;
    }
}
