using System;
using VeltoEngine;
using Object = VeltoEngine.Object;

public static class GameObjectTests
{
    private static GameObject Child(string name, GameObject parent)
    {
        GameObject child = new GameObject(name);
        child.transform.parent = parent.transform;
        return child;
    }

    public static void ANewGameObjectHasItsDefaults()
    {
        SceneTestHooks.ClearScene();
        GameObject unnamed = new GameObject();
        Expect.Equal("New Game Object", unnamed.name, "name");
        Expect.True(unnamed.transform != null, "transform");
        Expect.True(unnamed.active, "active");
        Expect.Equal(0, unnamed.layer, "layer");
        Expect.Equal("Untagged", unnamed.tag, "tag");
        Expect.False(unnamed.isStatic, "static");
        unnamed.isStatic = true;
        Expect.False(unnamed.isStatic, "static after set");
        Expect.Equal("", new GameObject("").name, "empty name stays empty");
        Expect.True(unnamed.gameObject == unnamed, "gameObject is itself");
    }

    public static void FindTakesNamesAndPaths()
    {
        SceneTestHooks.ClearScene();
        GameObject player = new GameObject("Player");
        GameObject gun = Child("Gun", player);
        GameObject hidden = new GameObject("Hidden");
        hidden.active = false;

        Expect.True(GameObject.Find("Player") == player, "by name");
        Expect.True(GameObject.Find("/Player") == player, "a root by name");
        Expect.True(GameObject.Find("Player/Gun") == gun, "by path");
        Expect.True(GameObject.Find("PlayerGun") == gun, "a name starting the text");
        Expect.True(GameObject.Find("Gun") == gun, "a child by its own name");
        Expect.True(GameObject.Find("/Gun") == null, "a child is no root");
        Expect.True(GameObject.Find("Player/Gun/..") == player, "the parent");
        Expect.True(GameObject.Find("Player/Barrel") == null, "a missing child");
        Expect.True(GameObject.Find("Hidden") == null, "an inactive game object");
        Expect.True(GameObject.Find("") == null, "empty");
        Expect.True(GameObject.Find("/") == null, "a lone slash");
    }

    public static void TagsFindActiveTaggedObjects()
    {
        SceneTestHooks.ClearScene();
        GameObject first = new GameObject("First");
        GameObject second = new GameObject("Second");
        new GameObject("Plain");
        first.tag = "Player";
        second.tag = "Player";
        Expect.Equal("Player", first.tag, "tag");
        Expect.True(first.CompareTag("Player"), "compare");
        Expect.False(first.CompareTag("Respawn"), "compare another");
        Expect.True(GameObject.FindGameObjectWithTag("Player") == first, "first in list order");
        Expect.True(GameObject.FindWithTag("Player") == first, "FindWithTag");
        GameObject[] all = GameObject.FindGameObjectsWithTag("Player");
        Expect.Equal(2, all.Length, "all");
        Expect.True(all[0] == first && all[1] == second, "in list order");
        Expect.Equal(0, GameObject.FindGameObjectsWithTag("Finish").Length, "none carries it");
        Expect.True(GameObject.FindGameObjectWithTag("Untagged") == null, "untagged objects are not listed");
        second.active = false;
        Expect.Equal(1, GameObject.FindGameObjectsWithTag("Player").Length, "inactive objects are not listed");
    }

    public static void AnUndefinedTagRaises()
    {
        SceneTestHooks.ClearScene();
        GameObject tagged = new GameObject("Tagged");
        foreach (Action action in new Action[] {
            () => GameObject.FindGameObjectWithTag("NoSuchTag"),
            () => GameObject.FindGameObjectsWithTag("NoSuchTag"),
            () => tagged.tag = "NoSuchTag",
            () => tagged.CompareTag("NoSuchTag") })
        {
            try
            {
                action();
                Expect.Fail("nothing was raised");
            }
            catch (VeltoException e)
            {
                Expect.Equal("Tag: NoSuchTag is not defined!", e.Message, "message");
            }
        }
        Expect.Equal("Untagged", tagged.tag, "the tag stays");
    }

    public static void ComponentsByTypeAndByName()
    {
        SceneTestHooks.ClearScene();
        GameObject owner = new GameObject("Owner");
        Component recorder = owner.AddComponent(typeof(MarkedRecorder));
        Expect.True(owner.GetComponent("Recorder") == null, "a base class without a script asset of its own");
        new GameObject("Other").AddComponent<Recorder>();
        Expect.True(recorder is MarkedRecorder, "added by type");
        Expect.True(owner.GetComponent(typeof(Transform)) == owner.transform, "engine class by type");
        Expect.True(owner.GetComponent<Transform>() == owner.transform, "generic");
        Expect.True(owner.GetComponent(typeof(Recorder)) == recorder, "a derived script");
        Expect.True(owner.GetComponent<Recorder>() == recorder, "a derived script, generic");
        Expect.True(owner.GetComponent(typeof(IMarked)) == recorder, "an interface");
        Expect.True(owner.GetComponent<Camera>() == null, "a missing class");
        Expect.True(owner.GetComponent("Transform") == owner.transform, "engine class by name");
        Expect.True(owner.GetComponent("MarkedRecorder") == recorder, "script by name");
        Expect.True(owner.GetComponent("Recorder") == recorder, "base script by name");
        Expect.True(owner.GetComponent("NoSuchClass") == null, "unknown name");
        Expect.True(owner.transform.GetComponent("MarkedRecorder") == recorder, "through a component");
        Expect.Equal(2, owner.GetComponents(typeof(Component)).Length, "all components");
        Recorder[] typed = owner.GetComponents<Recorder>();
        Expect.Equal(1, typed.Length, "typed array");
        Expect.Equal("Recorder[]", typed.GetType().Name, "element type");
    }

    public static void AddComponentRefusalsAreLoggedAndGiveNull()
    {
        SceneTestHooks.ClearScene();
        GameObject owner = new GameObject("Owner");
        LogRecorder.Start();
        Component twice = owner.AddComponent(typeof(Transform));
        Component missing = owner.AddComponent("NoSuchClass");
        Component prefixed = owner.AddComponent("VeltoEngine.Camera");
        owner.AddComponent<Recorder>();
        Component byScriptName = owner.AddComponent("Recorder");
        string log = LogRecorder.Stop();
        Expect.True(twice == null, "a second transform");
        Expect.True(missing == null, "an unknown class");
        Expect.True(prefixed is Camera, "the prefix is dropped");
        Expect.True(byScriptName is Recorder, "a script class by name");
        Expect.Equal("Log: Can't add component 'Transform' to Owner because such a component is already added to the game object!|" +
            "Log: Can't add component because class 'NoSuchClass' doesn't exist!", log, "log");
        // A behaviour class without a script asset is found in the script
        // assemblies; the engine's classes and classes of no behaviour are not.
        Events.Take();
        Expect.True(owner.AddComponent("AddedByName") is AddedByName, "a script class no asset names yet");
        Expect.Equal("Owner.AddedByName.Awake", Events.Take(), "its Awake ran in the call");
        Expect.True(owner.AddComponent("SceneTests.SpacedByName") is SceneTests.SpacedByName, "with its namespace");
        Expect.True(owner.AddComponent("LogRecorder") == null, "a class that is no behaviour");
        Expect.True(owner.AddComponent("MonoBehaviour") == null, "the behaviour base itself");
        GameObject made = new GameObject("Made", typeof(Recorder), typeof(Transform), typeof(MarkedRecorder));
        Expect.Equal(3, made.GetComponents(typeof(Component)).Length, "the constructor adds what it can, in order");
        Expect.True(made.GetComponents(typeof(Component))[2] is MarkedRecorder, "the last one");
    }

    public static void SetActiveRecursivelySwitchesTheDeepestFirst()
    {
        SceneTestHooks.ClearScene();
        GameObject root = new GameObject("Root");
        GameObject a = Child("A", root);
        GameObject a1 = Child("A1", a);
        GameObject b = Child("B", root);
        foreach (GameObject member in new GameObject[] { root, a, a1, b })
            member.AddComponent<Recorder>();
        Events.Take();

        root.SetActiveRecursively(false);
        Expect.Equal("A1.OnDisable A.OnDisable B.OnDisable Root.OnDisable", Events.Take(), "off");
        Expect.False(a1.active, "descendant off");
        root.SetActiveRecursively(true);
        Expect.Equal("A1.OnEnable A.OnEnable B.OnEnable Root.OnEnable", Events.Take(), "on");

        root.active = false;
        Expect.Equal("Root.OnDisable", Events.Take(), "alone");
        Expect.True(a.active, "children keep their flag");
        root.active = false;
        Expect.Equal("", Events.Take(), "no change");
    }

    public static void ComponentsInChildrenFollowTheActiveFlags()
    {
        SceneTestHooks.ClearScene();
        GameObject root = new GameObject("Root");
        GameObject child = Child("Child", root);
        GameObject grandchild = Child("Grandchild", child);
        Recorder onChild = child.AddComponent<Recorder>();
        Recorder onGrandchild = grandchild.AddComponent<Recorder>();
        root.active = false;
        child.active = false;
        Expect.True(root.GetComponentInChildren<Recorder>() == onGrandchild, "the first active one");
        Expect.Equal(1, root.GetComponentsInChildren<Recorder>().Length, "active ones");
        Expect.Equal(2, root.GetComponentsInChildren<Recorder>(true).Length, "all");
        Expect.True(root.GetComponentsInChildren(typeof(Recorder), true)[0] == onChild, "parents first");
    }

    public static void MessagesReachScriptsWithAndWithoutAReceiver()
    {
        SceneTestHooks.ClearScene();
        GameObject root = new GameObject("Root");
        GameObject child = Child("Child", root);
        GameObject silent = new GameObject("Silent");
        root.AddComponent<Recorder>();
        child.AddComponent<Recorder>();
        Events.Take();

        child.SendMessage("Ping", 1);
        Expect.Equal("Child.Ping 1", Events.Take(), "SendMessage");
        child.SendMessageUpwards("Ping", 2);
        Expect.Equal("Child.Ping 2 Root.Ping 2", Events.Take(), "upwards");
        root.BroadcastMessage("Ping", 3, SendMessageOptions.DontRequireReceiver);
        Expect.Equal("Root.Ping 3 Child.Ping 3", Events.Take(), "broadcast");
        LogRecorder.Start();
        silent.SendMessage("Ping", 4);
        silent.SendMessage("Ping", SendMessageOptions.RequireReceiver);
        Expect.Equal("", LogRecorder.Stop(), "no receiver: nothing logged");
        Expect.Equal("", Events.Take(), "no receiver: nothing called");
    }

    public static void DestroyedGameObjectsRaiseNullReference()
    {
        SceneTestHooks.ClearScene();
        GameObject doomed = new GameObject("Doomed");
        Object.DestroyImmediate(doomed);
        Expect.Throws<NullReferenceException>(() => { bool unused = doomed.active; }, "active");
        Expect.Throws<NullReferenceException>(() => doomed.AddComponent<Recorder>(), "AddComponent");
        Expect.Throws<NullReferenceException>(() => doomed.SendMessage("Ping"), "SendMessage");
        Expect.Throws<NullReferenceException>(() => { Transform unused = doomed.transform; }, "transform");
        LogRecorder.Start();
        doomed.PlayAnimation(null);
        Expect.Equal("Error: gameObject.PlayAnimation(); is not supported anymore. Use animation.Stop();",
            LogRecorder.Stop(), "PlayAnimation only logs");
    }

    public static void LayersOutsideTheRangeAreRefused()
    {
        SceneTestHooks.ClearScene();
        GameObject layered = new GameObject("Layered");
        layered.layer = 31;
        Expect.Equal(31, layered.layer, "31");
        LogRecorder.Start();
        layered.layer = 32;
        layered.layer = -1;
        Expect.Equal("Error: A game object can only be in one layer. The layer needs to be in the range [0...31]|" +
            "Error: A game object can only be in one layer. The layer needs to be in the range [0...31]",
            LogRecorder.Stop(), "log");
        Expect.Equal(31, layered.layer, "kept");
    }

    public static void PrimitivesOutsideTheTableGiveNull()
    {
        SceneTestHooks.ClearScene();
        Expect.True(GameObject.CreatePrimitive((PrimitiveType)5) == null, "5");
        Expect.True(GameObject.CreatePrimitive((PrimitiveType)(-1)) == null, "-1");
    }
}
