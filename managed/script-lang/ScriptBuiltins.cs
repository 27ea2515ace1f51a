namespace VeltoScript.Lang
{
    // Built-in functions of the script language.
    public static class ScriptBuiltins
    {
        // The float nearest to the value.
        public static float IntToFloat(int value)
        {
            return (float)value;
        }
    }
}
