namespace VeltoEngine
{
    // The kind of a log message handed to a script's log handler.
    public enum LogType
    {
        Error = 0,
        Assert = 1,
        Warning = 2,
        Log = 3,
        Exception = 4,
    }
}
