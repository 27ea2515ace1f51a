using System.Collections.Generic;
using System.Runtime.CompilerServices;
using VeltoEngine;

// What the scene tests' scripts did, in order.
public static class Events
{
    public static List<string> List = new List<string>();

    public static string Take()
    {
        string text = string.Join(" ", List.ToArray());
        List.Clear();
        return text;
    }
}

// Records its activation changes and the by-name messages it receives.
public class Recorder : MonoBehaviour
{
    void OnEnable() { Events.List.Add(name + ".OnEnable"); }
    void OnDisable() { Events.List.Add(name + ".OnDisable"); }
    public void Ping(int value) { Events.List.Add(name + ".Ping " + value); }
}

public interface IMarked
{
}

public class MarkedRecorder : Recorder, IMarked
{
}

// Added by name only: no scene and no test gives it a script asset first.
public class AddedByName : MonoBehaviour
{
    void Awake() { Events.List.Add(name + ".AddedByName.Awake"); }
}

namespace SceneTests
{
    public class SpacedByName : MonoBehaviour
    {
    }
}

// The engine's log messages seen by a script handler registered on the main thread.
public static class LogRecorder
{
    private static List<string> s_Messages = new List<string>();

    public static void Start()
    {
        s_Messages.Clear();
        Application.RegisterLogCallback(Record);
    }

    public static string Stop()
    {
        Application.RegisterLogCallback(null);
        string text = string.Join("|", s_Messages.ToArray());
        s_Messages.Clear();
        return text;
    }

    private static void Record(string message, string stackTrace, LogType type)
    {
        s_Messages.Add(type + ": " + message);
    }
}

// Internal calls of the test binary (SceneBindingTests.cpp).
public static class SceneTestHooks
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool QuitRequested();

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void TypeIntoKeyboard(string text);

    // Destroys every game object (each test starts from an empty scene).
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void ClearScene();

    // A bundle-creation request for the fixture's bundle, or with an empty
    // reference (ResourceBindingTests).
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern AssetBundleCreateRequest CreateBundleRequest(bool withBundle);
}
