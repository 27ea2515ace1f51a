using System;
using System.Runtime.CompilerServices;
using VeltoEngine;

// Internal calls the tests register themselves, to see what native raising and
// wrappers look like from managed code.
public static class NativeCalls
{
    // Runs the raising call and gives the exception as "<full class name>|<message>".
    public static string CatchRaise(int which)
    {
        try
        {
            Raise(which);
            return "no exception";
        }
        catch (Exception e)
        {
            return e.GetType().FullName + "|" + e.Message;
        }
    }

    public static string CatchWrapperPointer(RecordWrapper wrapper)
    {
        try
        {
            return "pointer " + WrapperPointer(wrapper).ToInt64();
        }
        catch (Exception e)
        {
            return e.GetType().FullName;
        }
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void Raise(int which);

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern IntPtr WrapperPointer(RecordWrapper wrapper);
}

// A managed wrapper of a native record: the record's address comes first.
public class RecordWrapper
{
#pragma warning disable 169, 649 // written by the engine only
    private IntPtr m_Record;
#pragma warning restore 169, 649
}
