namespace VeltoEngine
{
    // Flags that keep an object out of the hierarchy, the inspector or saved files;
    // the engine keeps the low four bits.
    public enum HideFlags
    {
        HideInHierarchy = 1,
        HideInInspector = 2,
        DontSave = 4,
        NotEditable = 8,
        HideAndDontSave = 13,
    }
}
