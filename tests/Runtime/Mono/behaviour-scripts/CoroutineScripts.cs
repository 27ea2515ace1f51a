using System.Collections;
using VeltoEngine;

// A coroutine Start that yields what s_Kind names.
public class StartYields : MonoBehaviour
{
    public static string s_Kind;

    IEnumerator Start()
    {
        Trace.Add("start 1");
        yield return Yields.Make(s_Kind);
        Trace.Add("start 2");
    }
}

// Starts a coroutine in its first Update or FixedUpdate (s_Phase); the
// coroutine yields what s_Kind names.
public class PhaseYields : MonoBehaviour
{
    public static string s_Kind;
    public static string s_Phase;
    private bool m_Started;

    void Update() { Begin("Update"); }
    void FixedUpdate() { Begin("FixedUpdate"); }

    void Begin(string phase)
    {
        if (phase != s_Phase)
            return;
        Trace.Add(phase);
        if (m_Started)
            return;
        m_Started = true;
        StartCoroutine_Auto(Run());
    }

    IEnumerator Run()
    {
        Trace.Add("run 1");
        yield return Yields.Make(s_Kind);
        Trace.Add("run 2");
    }
}

public class CoroutineWaits : MonoBehaviour
{
    private Coroutine m_Kept;

    IEnumerator Inner(string label)
    {
        Trace.Add(label + " 1");
        yield return null;
        Trace.Add(label + " 2");
    }

    IEnumerator Finishes()
    {
        Trace.Add("finishes");
        yield break;
    }

    IEnumerator Throws()
    {
        yield return null;
        throw new System.InvalidOperationException("coroutine failed");
    }

    // Waits for another coroutine.
    public IEnumerator WaitForOther()
    {
        Trace.Add("outer 1");
        yield return StartCoroutine_Auto(Inner("inner"));
        Trace.Add("outer 2");
    }

    // Two coroutines wait for one: the later one (this) ends.
    public IEnumerator WaitTwice()
    {
        Coroutine shared = StartCoroutine_Auto(Inner("shared"));
        StartCoroutine_Auto(EarlyWaiter(shared));
        yield return shared;
        Trace.Add("late waiter resumed");
    }

    IEnumerator EarlyWaiter(Coroutine shared)
    {
        Trace.Add("early waiter 1");
        yield return shared;
        Trace.Add("early waiter 2");
    }

    // Keeps a coroutine's handle past its end; yielding it later continues at once.
    public IEnumerator WaitForFinished()
    {
        m_Kept = StartCoroutine_Auto(Inner("kept"));
        yield return null;
        yield return null;
        Trace.Add("before finished");
        yield return m_Kept;
        Trace.Add("after finished");
        m_Kept = null;
    }

    // Waits for a coroutine that throws: never resumed.
    public IEnumerator WaitForThrowing()
    {
        Trace.Add("waits for throwing");
        yield return StartCoroutine_Auto(Throws());
        Trace.Add("resumed after throwing");
    }

    public string StartFinishing()
    {
        return StartCoroutine_Auto(Finishes()) == null ? "null" : "coroutine";
    }

    public IEnumerator WaitForOperation(AsyncOperation operation)
    {
        Trace.Add("operation 1");
        yield return operation;
        Trace.Add("operation 2");
    }

    public IEnumerator Counts(string label)
    {
        for (int i = 1; ; ++i)
        {
            Trace.Add(label + " " + i);
            yield return null;
        }
    }

    public void StartCounting(string label)
    {
        StartCoroutine_Auto(Counts(label));
    }

    public string StartOnInactive()
    {
        return StartCoroutine_Auto(Counts("never")) == null ? "null" : "coroutine";
    }

    public void StartWithoutEnumerator()
    {
        StartCoroutine_Auto(null);
    }
}
