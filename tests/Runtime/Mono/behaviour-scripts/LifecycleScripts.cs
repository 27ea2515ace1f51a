using System.Collections;
using VeltoEngine;

// Each records its calls as "<game object name>.<method>".
public class FullLifecycle : MonoBehaviour
{
    void Awake() { Trace.Add(name + ".Awake"); }
    void OnEnable() { Trace.Add(name + ".OnEnable"); }
    void Start() { Trace.Add(name + ".Start"); }
    void FixedUpdate() { Trace.Add(name + ".FixedUpdate"); }
    void Update() { Trace.Add(name + ".Update"); }
    void LateUpdate() { Trace.Add(name + ".LateUpdate"); }
    void OnDisable() { Trace.Add(name + ".OnDisable"); }
    void OnDestroy() { Trace.Add(name + ".OnDestroy"); }
}

public class WithoutOnEnable : MonoBehaviour
{
    void Awake() { Trace.Add(name + ".Awake"); }
    void Start() { Trace.Add(name + ".Start"); }
    void Update() { Trace.Add(name + ".Update"); }
}

public class DisablesItselfInAwake : MonoBehaviour
{
    void Awake() { Trace.Add(name + ".Awake"); enabled = false; }
    void OnEnable() { Trace.Add(name + ".OnEnable"); }
    void Start() { Trace.Add(name + ".Start"); }
    void Update() { Trace.Add(name + ".Update"); }
    void OnDisable() { Trace.Add(name + ".OnDisable"); }
}

public class MainAndStart : MonoBehaviour
{
    void Main() { Trace.Add(name + ".Main"); }
    void Start() { Trace.Add(name + ".Start"); }
}

// Stored values must win over field initialisers: the constructor runs once,
// before anything else.
public class CountsConstruction : MonoBehaviour
{
    public static int s_Constructed;
    public int initialised = 7;

    public CountsConstruction()
    {
        ++s_Constructed;
    }

    void Awake() { Trace.Add(name + ".Awake " + initialised); }
}

public class ThrowsInConstructor : MonoBehaviour
{
    public ThrowsInConstructor()
    {
        throw new System.InvalidOperationException("constructor failed");
    }

    void Awake() { Trace.Add(name + ".Awake"); }
}

// Receives messages and named calls.
public class MessageReceiver : MonoBehaviour
{
    void OnLevelWasLoaded(int level) { Trace.Add(name + ".OnLevelWasLoaded " + level); }
    void OnApplicationPause(bool paused) { Trace.Add(name + ".OnApplicationPause " + paused); }
    void OnBecameVisible() { Trace.Add(name + ".OnBecameVisible"); }
    void OnPreCull() { Trace.Add(name + ".OnPreCull"); }
    public void TakesInt(int value) { Trace.Add(name + ".TakesInt " + value); }
    public void TakesFloat(float value) { Trace.Add(name + ".TakesFloat " + value.ToString(System.Globalization.CultureInfo.InvariantCulture)); }
    public void TakesString(string value) { Trace.Add(name + ".TakesString " + value); }
    public void TakesTwo(int a, int b) { Trace.Add(name + ".TakesTwo"); }
    public void NoArguments() { Trace.Add(name + ".NoArguments"); }
    public IEnumerator Routine() { Trace.Add(name + ".Routine 1"); yield return null; Trace.Add(name + ".Routine 2"); }
    public void Ping() { Trace.Add(name + ".Ping"); }
    public void InvokePing(float delay) { Invoke("Ping", delay); }
}

// Throws from every Update, after tracing it.
public class ThrowsInUpdate : MonoBehaviour
{
    void Update()
    {
        Trace.Add(name + ".Update");
        throw new System.InvalidOperationException("update failed");
    }
}

// Update declared by a generic base class, run by a concrete script.
public class GenericUpdateBase<T> : MonoBehaviour
{
    void Update() { Trace.Add(name + ".Update " + typeof(T).Name); }
}

public class UpdatesThroughGenericBase : GenericUpdateBase<int>
{
}

public class UpdatesThroughReferenceGenericBase : GenericUpdateBase<string>
{
}
