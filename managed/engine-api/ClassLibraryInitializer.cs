namespace VeltoEngine
{
    // Points the core library's console at the engine console.
    public static class ClassLibraryInitializer
    {
        public static void Init()
        {
            VeltoLogWriter.Init();
        }
    }
}
