using System.Collections.Generic;
using System.Threading;
using VeltoEngine;

// Log messages seen by a script handler, with the thread each arrived on.
public static class ThreadLogRecorder
{
    private static readonly object s_Lock = new object();
    private static List<string> s_Messages = new List<string>();
    private static int s_MainThread;

    public static void Start()
    {
        s_MainThread = Thread.CurrentThread.ManagedThreadId;
        Application.RegisterLogCallbackThreaded(Record);
    }

    public static void StartMainThreadOnly()
    {
        s_MainThread = Thread.CurrentThread.ManagedThreadId;
        Application.RegisterLogCallback(Record);
    }

    public static string Stop()
    {
        Application.RegisterLogCallback(null);
        lock (s_Lock)
        {
            string text = string.Join("|", s_Messages.ToArray());
            s_Messages.Clear();
            return text;
        }
    }

    private static void Record(string message, string stackTrace, LogType type)
    {
        string where = Thread.CurrentThread.ManagedThreadId == s_MainThread ? "main" : "other";
        lock (s_Lock)
            s_Messages.Add(message + " on " + where);
    }
}

// Objects left to the collector.
public static class Garbage
{
    public static void OpenKeyboardAndForget()
    {
        iPhoneKeyboard.Open("", iPhoneKeyboardType.Default, false, false, false);
    }
}
