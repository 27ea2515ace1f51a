using VeltoEngine;

[RequireComponent(typeof(Behaviour))]
public class RequiresOne : MonoBehaviour
{
}

[RequireComponent(typeof(Component))]
public class RequiresMore : RequiresOne
{
}

public class RequiresNothing : MonoBehaviour
{
}

[ExecuteInEditMode]
public class EditorBase : MonoBehaviour
{
}

public class EditorDerived : EditorBase
{
}

// Writes through the console of the core library, which the engine console
// took over when the assemblies were loaded.
public static class ConsoleWriter
{
    public static void Write(string text)
    {
        System.Console.Write(text);
        System.Console.Out.Flush();
    }
}

public static class ScriptLog
{
    public static void Log(object message)
    {
        Debug.Log(message);
    }

    public static void Warn(object message, Object context)
    {
        Debug.LogWarning(message, context);
    }

    public static void Error(object message)
    {
        Debug.LogError(message);
    }
}

public static class TraceMaker
{
    public static string Here()
    {
        return StackTraceUtility.ExtractStackTrace(); // marker: extract here
    }
}
