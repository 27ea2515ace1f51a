using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using VeltoEngine;

// Native state the animation tests set up and read (SceneBindingTests.cpp).
public static class AnimationTestHooks
{
    // Gives the animation the clips "Walk" (loop, 2 s, x 0 to 2, events at
    // 0.5 "OnStepText" with "left", 1.0 "OnStepEvent", 1.5 "OnTwoParameters")
    // and "Run" (once, 1 s, x 0 to -1); returns the Run clip.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern AnimationClip AddClips(Animation animation);

    // Gives the animation the one looping clip "Wave": the behaviour's script
    // field "wave" from 0 to 10 over one second.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void AddFieldClip(Animation animation, MonoBehaviour target);

    // A new managed instance for the behaviour.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void RebuildInstance(MonoBehaviour behaviour);

    // The time the states start from.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern double Clock();

    // Moves the game clock to the time and updates the animation there.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void StepTo(Animation animation, double time);

    // 0 time, 1 weight, 2 layer, 3 speed, 4 wrap mode, 5 enabled.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern double StateValue(AnimationState state, int what);

    // The function name of the event an AnimationEvent refers to; null when it refers to none.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern string EventFunction(AnimationEvent animationEvent);

    // The event's firing state is set.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool EventHasState(AnimationEvent animationEvent);
}

// Receives the Walk clip's events.
public class AnimationEventReceiver : MonoBehaviour
{
    public static List<string> s_Calls = new List<string>();
    public static AnimationEvent s_LastEvent;

    void OnStepText(string data)
    {
        s_Calls.Add("text:" + data);
    }

    void OnStepInt(int value)
    {
        s_Calls.Add("int:" + value);
    }

    void OnStepFloat(float value)
    {
        s_Calls.Add("float:" + value.ToString(System.Globalization.CultureInfo.InvariantCulture));
    }

    void OnStepEnum(PlayMode mode)
    {
        s_Calls.Add("enum:" + mode);
    }

    void OnStepObject(AnimationClip clip)
    {
        s_Calls.Add("object:" + clip.name);
    }

    void OnStepEvent(AnimationEvent animationEvent)
    {
        s_LastEvent = animationEvent;
        s_Calls.Add("event:" + AnimationTestHooks.EventFunction(animationEvent) + ":" +
            AnimationTestHooks.EventHasState(animationEvent));
    }

    void OnTwoParameters(int a, int b)
    {
        s_Calls.Add("two");
    }
}

// A second script on the same game object: called after the first.
public class SecondEventReceiver : MonoBehaviour
{
    void OnStepText()
    {
        AnimationEventReceiver.s_Calls.Add("second");
    }
}

// A script whose field a clip animates.
public class WaveField : MonoBehaviour
{
    public float wave;
}

// The Animation, AnimationState and AnimationEvent classes and
// GameObject.SampleAnimation over their internal calls.
public static class AnimationTests
{
    private const double kTolerance = 1e-4;

    private static Animation MakeAnimation(out AnimationClip run)
    {
        SceneTestHooks.ClearScene();
        GameObject dancer = new GameObject("Dancer");
        Animation animation = dancer.AddComponent<Animation>();
        run = AnimationTestHooks.AddClips(animation);
        return animation;
    }

    private static Animation MakeAnimation()
    {
        AnimationClip run;
        return MakeAnimation(out run);
    }

    private static void Near(double expected, double actual, string what)
    {
        if (Math.Abs(expected - actual) > kTolerance)
            Expect.Fail(what + ": expected " + expected + ", got " + actual);
    }

    public static void PlayMovesTheObjectAlongTheClip()
    {
        Animation animation = MakeAnimation();
        double t0 = AnimationTestHooks.Clock();
        Expect.True(animation.Play("Walk"), "play");
        Expect.True(animation.IsPlaying("Walk"), "playing");
        Expect.False(animation.IsPlaying("Run"), "the other is not");
        AnimationTestHooks.StepTo(animation, t0 + 0.5);
        Near(0.5, animation.transform.localPosition.x, "x after 0.5 s");
        // Playing a playing state keeps its time.
        animation.Play("Walk");
        Near(0.5, AnimationTestHooks.StateValue(animation["Walk"], 0), "time kept");
        // After Stop a play starts from 0.
        animation.Stop();
        Expect.False(animation.IsPlaying("Walk"), "stopped");
        animation.Play("Walk");
        Near(0.0, AnimationTestHooks.StateValue(animation["Walk"], 0), "time after stop");
    }

    public static void CrossFadeMovesTheWeightsOverTheFade()
    {
        Animation animation = MakeAnimation();
        double t0 = AnimationTestHooks.Clock();
        animation.Play("Walk");
        AnimationTestHooks.StepTo(animation, t0 + 0.1);
        animation.CrossFade("Run", 0.5f);
        AnimationTestHooks.StepTo(animation, t0 + 0.35);
        Near(0.5, AnimationTestHooks.StateValue(animation["Run"], 1), "run half in");
        Near(0.5, AnimationTestHooks.StateValue(animation["Walk"], 1), "walk half out");
        AnimationTestHooks.StepTo(animation, t0 + 0.65);
        Expect.False(animation.IsPlaying("Walk"), "walk stopped when faded out");
        Expect.True(animation.IsPlaying("Run"), "run plays");
        // The one-argument form fades over 0.3 s.
        animation.CrossFade("Walk");
        AnimationTestHooks.StepTo(animation, t0 + 0.8);
        Near(0.5, AnimationTestHooks.StateValue(animation["Walk"], 1), "default fade");
    }

    public static void QueuedPlaysWaitForTheLayer()
    {
        Animation animation = MakeAnimation();
        double t0 = AnimationTestHooks.Clock();
        animation.Play("Run");
        animation.Play("Walk", (PlayMode)1);
        int count = 0;
        foreach (AnimationState state in animation)
            ++count;
        Expect.Equal(3, count, "the clone joins the states");
        Expect.True(animation["Walk - Queued Clone"] != null, "clone by name");
        Expect.False(animation.IsPlaying("Walk"), "queued, not playing");
        AnimationTestHooks.StepTo(animation, t0 + 0.5);
        Expect.False(animation.IsPlaying("Walk"), "still waiting");
        AnimationTestHooks.StepTo(animation, t0 + 1.1);
        Expect.True(animation.IsPlaying("Walk"), "the clone plays once Run ended");
        Expect.False(animation.IsPlaying("Run"), "run ended");
    }

    public static void StatesByNameAreTrackedReferences()
    {
        Animation animation = MakeAnimation();
        AnimationState walk = animation["Walk"];
        Expect.True(walk != null, "found");
        Expect.True(object.ReferenceEquals(walk, animation["Walk"]), "the same object each time");
        Expect.True(walk == animation["Walk"], "equal");
        Expect.True(walk != animation["Run"], "another state differs");
        Expect.True(animation["Nope"] == null, "no state of that name");
        Expect.True(new AnimationState() == null, "a state made by a script refers to nothing");
        List<string> names = new List<string>();
        IEnumerator states = animation.GetEnumerator();
        try {
            object unused = states.Current;
            Expect.Fail("Current before MoveNext");
        } catch (VeltoException e) {
            Expect.Equal("Animation State out of bounds!", e.Message, "message");
        }
        while (states.MoveNext())
            names.Add(states.Current != null ? "state" : "null");
        Expect.Equal(2, names.Count, "one state per clip");
    }

    public static void StateSettersReachTheNativeState()
    {
        Animation animation = MakeAnimation();
        AnimationState walk = animation["Walk"];
        walk.speed = 2.0f;
        walk.layer = 3;
        walk.wrapMode = WrapMode.PingPong;
        Near(2.0, AnimationTestHooks.StateValue(walk, 3), "speed");
        Near(3.0, AnimationTestHooks.StateValue(walk, 2), "layer");
        Near(4.0, AnimationTestHooks.StateValue(walk, 4), "wrap mode stored unchanged");
        double t0 = AnimationTestHooks.Clock();
        animation.Play("Walk");
        AnimationTestHooks.StepTo(animation, t0 + 0.25);
        Near(0.5, animation.transform.localPosition.x, "twice the speed");
        Expect.Throws<NullReferenceException>(() => { new AnimationState().speed = 1.0f; }, "a state of nothing");
        DestroyNow(animation.gameObject);
        Expect.Throws<NullReferenceException>(() => { walk.speed = 1.0f; }, "a state that went away");
        Expect.True(walk == null, "a state that went away equals null");
    }

    private static void DestroyNow(GameObject gameObject)
    {
        VeltoEngine.Object.DestroyImmediate(gameObject);
    }

    public static void NamesWithoutAStateAreLoggedAndChangeNothing()
    {
        Animation animation = MakeAnimation();
        animation.Play("Walk");
        LogRecorder.Start();
        bool played = animation.Play("Nope");
        animation.CrossFade("Nope", 0.2f);
        string log = LogRecorder.Stop();
        Expect.True(played, "Play still gives true");
        Expect.False(animation.IsPlaying("Nope"), "not playing");
        Expect.True(animation.IsPlaying("Walk"), "the playing state is untouched");
        Expect.True(log.Contains("The animation state Nope could not be played because it couldn't be found!"),
            "logged: " + log);
        Expect.True(log.Contains("Please attach an animation clip with the name 'Nope'"), "both names");
    }

    public static void SampleAnimationPosesTheObject()
    {
        AnimationClip run;
        Animation animation = MakeAnimation(out run);
        GameObject dancer = animation.gameObject;
        dancer.SampleAnimation(run, 0.25f);
        Near(-0.25, dancer.transform.localPosition.x, "sampled");
        dancer.SampleAnimation(run, 5.0f);
        Near(-1.0, dancer.transform.localPosition.x, "clamped by the clip's wrap mode");
        Expect.Throws<NullReferenceException>(() => dancer.SampleAnimation(null, 0.0f), "no clip");
    }

    public static void EventsReachTheScripts()
    {
        Animation animation = MakeAnimation();
        AnimationEventReceiver.s_Calls.Clear();
        AnimationEventReceiver.s_LastEvent = null;
        animation.gameObject.AddComponent<AnimationEventReceiver>();
        animation.gameObject.AddComponent<SecondEventReceiver>();
        double t0 = AnimationTestHooks.Clock();
        animation.Play("Walk");
        AnimationTestHooks.StepTo(animation, t0 + 0.6);
        const string atHalf = "text:left,second,int:4,float:0.25,enum:StopAll,object:Walk";
        Expect.Equal(atHalf, string.Join(",", AnimationEventReceiver.s_Calls.ToArray()),
            "each parameter kind; every script with the method, in component order");
        AnimationTestHooks.StepTo(animation, t0 + 1.1);
        Expect.Equal(atHalf + ",event:OnStepEvent:True", string.Join(",", AnimationEventReceiver.s_Calls.ToArray()),
            "an AnimationEvent parameter refers to the event during the call");
        Expect.True(AnimationTestHooks.EventFunction(AnimationEventReceiver.s_LastEvent) == null,
            "and to nothing afterwards");
        LogRecorder.Start();
        AnimationTestHooks.StepTo(animation, t0 + 1.6);
        string log = LogRecorder.Stop();
        Expect.Equal(7, AnimationEventReceiver.s_Calls.Count, "two parameters: not called");
        Expect.True(log.Contains("Failed to call AnimationEvent OnTwoParameters of class AnimationEventReceiver."),
            "logged: " + log);
        AnimationEventReceiver.s_LastEvent = null;
    }

    // The field's address is resolved at each write: a collection (which may
    // move the instance) and a new instance between frames are followed.
    public static void ScriptFieldCurvesFollowTheManagedInstance()
    {
        Animation animation = MakeAnimation();
        WaveField field = animation.gameObject.AddComponent<WaveField>();
        AnimationTestHooks.AddFieldClip(animation, field);
        double t0 = AnimationTestHooks.Clock();
        animation.Play("Wave");
        AnimationTestHooks.StepTo(animation, t0 + 0.25);
        Near(2.5, field.wave, "written");
        for (int i = 0; i < 3; ++i) {
            object[] garbage = new object[10000];
            for (int j = 0; j < garbage.Length; ++j)
                garbage[j] = new float[8];
        }
        GC.Collect();
        GC.WaitForPendingFinalizers();
        AnimationTestHooks.StepTo(animation, t0 + 0.5);
        Near(5.0, field.wave, "after a collection");
        AnimationTestHooks.RebuildInstance(field);
        WaveField rebuilt = animation.gameObject.GetComponent<WaveField>();
        Expect.False(object.ReferenceEquals(rebuilt, field), "a new instance");
        AnimationTestHooks.StepTo(animation, t0 + 0.75);
        Near(7.5, rebuilt.wave, "the new instance is written");
        Near(5.0, field.wave, "the old one no more");
    }
}
