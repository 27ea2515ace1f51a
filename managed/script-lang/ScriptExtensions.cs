namespace VeltoScript.Lang
{
    // The home of the extension methods late-bound script calls may use;
    // registered with the language runtime when the services start.
    public class ScriptExtensions
    {
        public ScriptExtensions()
        {
        }
    }
}
