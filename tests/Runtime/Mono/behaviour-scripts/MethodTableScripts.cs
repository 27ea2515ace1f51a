using System.Collections;
using VeltoEngine;

// Scripts whose methods the method cache binds or refuses.
public class EveryPlainMethod : MonoBehaviour
{
    void Update() {}
    void LateUpdate() {}
    void FixedUpdate() {}
    void Awake() {}
    void Start() {}
    void Main() {}
    void OnRenderObject() {}
    void OnEnable() {}
    void OnDisable() {}
    void OnDisableINTERNAL() {}
    void OnRenderImage(object source, object destination) {}
    void OnDrawGizmos() {}
    void OnGUI() {}
    void OnValidate() {}
    void OnDestroy() {}
    public static void StaticHelper() {}
}

public class CoroutineStartAndMain : MonoBehaviour
{
    IEnumerator Start() { yield return null; }
    IEnumerator Main() { yield return null; }
}

public class CoroutineUpdate : MonoBehaviour
{
    IEnumerator Update() { yield return null; }
    IEnumerator OnEnable() { yield return null; }
}

public class ParameterLifecycle : MonoBehaviour
{
    void Update(int frame) {}
    void Awake(string text) {}
    void OnRenderImage(object onlyOne) {}
}

public class TriggerTakesCollider : MonoBehaviour
{
    void OnTriggerEnter(Collider other) {}
    void OnTriggerExit(object other) {}
    void OnTriggerStay() {}
}

public class TriggerTakesComponent : MonoBehaviour
{
    void OnTriggerEnter(Component other) {}
    void OnTriggerExit(Transform other) {}
    void OnTriggerStay(int other) {}
}

public class LevelMessages : MonoBehaviour
{
    void OnLevelWasLoaded(float level) {}
    void OnApplicationPause(bool paused) {}
    void OnApplicationFocus(bool a, bool b) {}
    void OnApplicationQuit(int code) {}
    void OnControllerColliderHit(string anything) {}
    void OnJointBreak(float force) {}
    void OnPlayerConnected(int player) {}
}

public class MessageBase : MonoBehaviour
{
    public void OnLevelWasLoaded(int level) {}
    public void OnBecameVisible() {}
}

public class MessageDerived : MessageBase
{
}

public class MessageHiding : MessageBase
{
    public new void OnLevelWasLoaded(int level) {}
}

public abstract class AbstractScript : MonoBehaviour
{
    void Update() {}
}

public class PlainClass
{
    void Update() {}
}

public class SettingsAsset : ScriptableObject
{
    void OnEnable() { Trace.Add("SettingsAsset.OnEnable"); }
    void Awake() { Trace.Add("SettingsAsset.Awake"); }
    void OnDisable() { Trace.Add("SettingsAsset.OnDisable"); }
    void OnDestroy() { Trace.Add("SettingsAsset.OnDestroy"); }
}

// A scriptable object without a script asset.
public class UnlistedAsset : ScriptableObject
{
}

public static class ScriptableObjects
{
    public static void CreateWithNew()
    {
        new SettingsAsset();
    }

    public static void ConstructWithoutScript()
    {
        new UnlistedAsset();
    }
}

// Two classes of one name: a lookup by class name cannot tell them apart.
public class SameName : MonoBehaviour
{
}

namespace Copy
{
    public class SameName : MonoBehaviour
    {
    }
}
