namespace VeltoEngine
{
    // A set of layers, bit n for layer n, as script fields store it.
    public struct LayerMask
    {
#pragma warning disable 169, 649 // written by the engine only
        private int m_Mask;
#pragma warning restore 169, 649
    }
}
