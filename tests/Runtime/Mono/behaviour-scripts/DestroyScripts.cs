using System.Collections;
using VeltoEngine;

// Destroys itself from Update; the destruction takes effect before LateUpdate.
public class DestroysSelfInUpdate : MonoBehaviour
{
    void Update() { Trace.Add(name + ".Update"); Destroy(this); Trace.Add(name + ".Update exists " + (this != null)); }
    void LateUpdate() { Trace.Add(name + ".LateUpdate"); }
    void OnDisable() { Trace.Add(name + ".OnDisable"); }
    void OnDestroy() { Trace.Add(name + ".OnDestroy"); }
}

// Destroys at once, in the call named by s_When, what s_What names.
public class DestroysImmediately : MonoBehaviour
{
    public static string s_When;
    public static string s_What;
    public static MonoBehaviour s_Other;

    void DestroyNow(string when)
    {
        if (when != s_When)
            return;
        string prefix = name + "." + when;
        Object target = this;
        if (s_What == "game object")
            target = gameObject;
        else if (s_What == "other")
            target = s_Other;
        DestroyImmediate(target);
        Trace.Add(prefix + " destroyed " + (target == null) + " deferred " + Trace.DeferredCount());
    }

    void Awake() { DestroyNow("Awake"); }
    void OnEnable() { DestroyNow("OnEnable"); }
    void Start() { DestroyNow("Start"); }
    void Update() { DestroyNow("Update"); }
    void OnLevelWasLoaded(int level) { DestroyNow("OnLevelWasLoaded"); }
    public void Named() { DestroyNow("Named"); }
    void OnDisable() { Trace.Add(name + ".OnDisable"); }
    void OnDestroy() { Trace.Add(name + ".OnDestroy"); }

    public IEnumerator Routine()
    {
        string prefix = name;
        yield return null;
        DestroyNow("Routine");
        Trace.Add(prefix + ".Routine after");
    }
}

// Sends a named message to the behaviour s_Target from its Update.
public class SendsToOther : MonoBehaviour
{
    public static MonoBehaviour s_Target;

    void Update()
    {
        string prefix = name;
        Trace.Add(prefix + ".Update");
        s_Target.SendMessage("Named");
        Trace.Add(prefix + ".Update after " + (this != null));
    }

    void OnDestroy() { Trace.Add(name + ".OnDestroy"); }
}

// Traces handle comparisons for the tests.
public static class HandleChecks
{
    public static string Describe(Object handle)
    {
        bool truth = handle;
        return "== null " + (handle == null) + ", != null " + (handle != null) + ", bool " + truth +
               ", Equals(new object) " + handle.Equals(new object()) + ", id " + handle.GetInstanceID();
    }

    public static string Compare(Object a, Object b)
    {
        return (a == b) + " " + a.Equals(b);
    }

    public static string FindAll(System.Type type)
    {
        Object[] found = Object.FindObjectsOfType(type);
        if (found == null)
            return "null";
        string names = found.GetType().GetElementType().Name + ":";
        foreach (Object o in found)
            names += " " + o.name;
        return names;
    }

    public static string DescribeString(Object handle)
    {
        return handle.ToString();
    }

    public static string NameOf(Object handle)
    {
        try
        {
            return handle.name;
        }
        catch (System.Exception e)
        {
            return e.GetType().Name + " '" + e.Message + "'";
        }
    }
}
