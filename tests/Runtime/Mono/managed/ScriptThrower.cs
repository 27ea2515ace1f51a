using System;
using VeltoEngine;

// Script code that fails; the tests find the lines by their marker comments.
public class ScriptThrower : MonoBehaviour
{
    public void Throw()
    {
        throw new InvalidOperationException("thrown by a script"); // marker: script throw
    }

    public void FailInEngineCode()
    {
        Debug.LogError(null); // marker: engine call
    }

    public static void ThrowNested()
    {
        try
        {
            try
            {
                throw new ArgumentException("innermost");
            }
            catch (Exception inner)
            {
                throw new InvalidOperationException("middle", inner);
            }
        }
        catch (Exception middle)
        {
            throw new Exception("outer", middle);
        }
    }

    // Never thrown, so it has no stack trace; its message looks like a format.
    public static Exception MakeFormatted()
    {
        return new FormatException("%s %d %n %%");
    }

    public static Exception MakeNested()
    {
        try
        {
            ThrowNested();
        }
        catch (Exception e)
        {
            return e;
        }
        return null;
    }
}

public class ParseFailer : MonoBehaviour
{
    public void ThrowFromConverted(float f)
    {
        throw new InvalidOperationException("converted " + f); // marker: converted throw
    }
}

public class ThrowingConstructor
{
    public ThrowingConstructor()
    {
        throw new InvalidOperationException("thrown by a constructor");
    }
}

// Built by the engine around a native record.
public class RecordHolder
{
    private IntPtr m_Record;

    public RecordHolder(IntPtr record)
    {
        m_Record = record;
    }

    public string Describe()
    {
        return m_Record != IntPtr.Zero ? "record set" : "no record";
    }
}
