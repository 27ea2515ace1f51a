using System;
using VeltoEngine;

public static class AnimationCurveTests
{
    private static AnimationCurve ThreeKeys()
    {
        return new AnimationCurve(new Keyframe(0f, 0f), new Keyframe(1f, 1f), new Keyframe(2f, 0f));
    }

    public static void NewCurvesAreEmpty()
    {
        AnimationCurve curve = new AnimationCurve();
        Expect.Equal(0, curve.length, "length");
        Expect.Equal(0, curve.keys.Length, "keys");
        Expect.Same(0f, curve.Evaluate(0.5f), "an empty curve evaluates to 0");
        AnimationCurve one = new AnimationCurve(new Keyframe(1f, 6f, 3f, 3f));
        Expect.Same(6f, one.Evaluate(-4f), "one key before");
        Expect.Same(6f, one.Evaluate(9f), "one key after");
    }

    public static void KeyEditsKeepTheKeysSorted()
    {
        AnimationCurve curve = new AnimationCurve(new Keyframe(2f, 2f), new Keyframe(0f, 0f), new Keyframe(1f, 5f));
        Keyframe[] keys = curve.keys;
        Expect.Equal(3, keys.Length, "length");
        Expect.Same(0f, keys[0].time, "sorted 0");
        Expect.Same(1f, keys[1].time, "sorted 1");
        Expect.Same(5f, curve[1].value, "indexer");

        Expect.Equal(3, curve.AddKey(new Keyframe(3f, 1f, 0.5f, 0.25f)), "AddKey at the end");
        Expect.Same(0.25f, curve[3].outTangent, "key kept unchanged");
        Expect.Equal(-1, curve.AddKey(new Keyframe(1f, 9f)), "a used time is refused");
        Expect.Equal(4, curve.length, "unchanged");
        Expect.Equal(0, curve.MoveKey(3, new Keyframe(-1f, 4f)), "MoveKey to the front");
        Expect.Same(4f, curve[0].value, "moved value");
        Expect.Equal(2, curve.MoveKey(2, new Keyframe(2f, 7f)), "MoveKey onto the last key keeps its place");
        Expect.Same(1f, curve[2].time, "old time kept");
        curve.RemoveKey(0);
        Expect.Equal(3, curve.length, "RemoveKey");

        curve.keys = new Keyframe[] { new Keyframe(1f, 1f), new Keyframe(1f, 2f), new Keyframe(0f, 0f) };
        Expect.Equal(3, curve.length, "set_keys keeps equal times");
        Expect.Same(0f, curve[0].time, "set_keys sorts");
    }

    public static void AddKeyByValueSmoothsItsNeighbours()
    {
        AnimationCurve curve = new AnimationCurve(new Keyframe(0f, 0f), new Keyframe(2f, 0f));
        Expect.Equal(1, curve.AddKey(1f, 1f), "index");
        Expect.Same(1f, curve[0].outTangent, "first key");
        Expect.Same(1f, curve[0].inTangent, "first key in");
        Expect.Same(0f, curve[1].inTangent, "middle key");
        Expect.Same(-1f, curve[2].inTangent, "last key");
        Expect.Equal(-1, curve.AddKey(1f, 5f), "a used time is refused");
        AnimationCurve empty = new AnimationCurve();
        Expect.Equal(0, empty.AddKey(0f, 3f), "first key");
        Expect.Same(0f, empty[0].outTangent, "one key is not smoothed");
    }

    public static void SmoothTangentsBlendsTheSecants()
    {
        AnimationCurve curve = new AnimationCurve(new Keyframe(0f, 0f), new Keyframe(1f, 2f), new Keyframe(2f, 0f));
        curve.SmoothTangents(1, 1f);
        Expect.Same(2f, curve[1].inTangent, "weight 1 takes the left secant");
        curve.SmoothTangents(1, -1f);
        Expect.Same(-2f, curve[1].outTangent, "weight -1 takes the right secant");
        curve.SmoothTangents(0, 0f);
        Expect.Same(2f, curve[0].outTangent, "first key");
    }

    public static void EvaluateFollowsTheWrapModes()
    {
        AnimationCurve curve = AnimationCurve.Linear(0f, 0f, 1f, 1f);
        Expect.Near(0.5f, curve.Evaluate(0.5f), 1e-5f, "inside");
        Expect.Same(0f, curve.Evaluate(-3f), "clamped before");
        Expect.Same(1f, curve.Evaluate(1f), "clamped at the end");
        curve.postWrapMode = WrapMode.Loop;
        Expect.Same(0f, curve.Evaluate(1f), "loop at the last key gives the first value");
        Expect.Near(curve.Evaluate(0.25f), curve.Evaluate(1.25f), 1e-5f, "loop");
        curve.postWrapMode = WrapMode.PingPong;
        Expect.Near(curve.Evaluate(0.75f), curve.Evaluate(1.25f), 1e-5f, "ping-pong");
        AnimationCurve eased = AnimationCurve.EaseInOut(0f, 0f, 2f, 4f);
        Expect.Near(2f, eased.Evaluate(1f), 1e-5f, "eased middle");
        AnimationCurve linear = AnimationCurve.Linear(0f, 0f, 2f, 4f);
        Expect.Near(2f, linear.Evaluate(1f), 1e-5f, "linear middle");
        Expect.Same(2f, linear[0].outTangent, "linear slope");
    }

    public static void WrapModesReadBackAsTheCurveStoresThem()
    {
        AnimationCurve curve = new AnimationCurve();
        Expect.Equal(WrapMode.ClampForever, curve.preWrapMode, "default");
        WrapMode[] set = { WrapMode.Default, WrapMode.Once, WrapMode.Loop, WrapMode.PingPong, WrapMode.ClampForever };
        WrapMode[] read = { WrapMode.ClampForever, WrapMode.ClampForever, WrapMode.Loop, WrapMode.PingPong,
            WrapMode.ClampForever };
        for (int i = 0; i < set.Length; ++i)
        {
            curve.preWrapMode = set[i];
            curve.postWrapMode = set[i];
            Expect.Equal(read[i], curve.preWrapMode, "pre " + set[i]);
            Expect.Equal(read[i], curve.postWrapMode, "post " + set[i]);
        }
    }

    public static void BadIndicesRaiseIndexErrors()
    {
        AnimationCurve curve = ThreeKeys();
        Expect.Throws<IndexOutOfRangeException>(() => { Keyframe k = curve[3]; }, "indexer past the end");
        Expect.Throws<IndexOutOfRangeException>(() => { Keyframe k = curve[-1]; }, "indexer below 0");
        Expect.Throws<IndexOutOfRangeException>(() => curve.RemoveKey(3), "RemoveKey");
        Expect.Throws<IndexOutOfRangeException>(() => curve.MoveKey(-1, new Keyframe(0f, 0f)), "MoveKey");
        Expect.Throws<IndexOutOfRangeException>(() => curve.SmoothTangents(7, 0f), "SmoothTangents");
        Expect.Equal(3, curve.length, "the curve is unchanged");
        Expect.Throws<NullReferenceException>(() => curve.keys = null, "null keys");
        AnimationCurve none = null;
        Expect.Throws<NullReferenceException>(() => none.Evaluate(0f), "null curve");
    }

    // Curves dropped by scripts are freed on the main thread: their finalizers
    // (on the finalizer thread) queue the release.
    public static void CollectedCurvesAreReleasedThroughTheMainThread()
    {
        EngineTestHooks.ProcessFinalizerReleases();
        DropCurves(64);
        GC.Collect();
        GC.WaitForPendingFinalizers();
        Expect.True(EngineTestHooks.QueuedFinalizerReleases() > 0, "releases queued by the finalizers");
        EngineTestHooks.ProcessFinalizerReleases();
        Expect.Equal(0, EngineTestHooks.QueuedFinalizerReleases(), "the main thread ran them");
    }

    // In a method of its own, so that no local keeps a curve alive.
    private static void DropCurves(int count)
    {
        for (int i = 0; i < count; ++i)
            ThreeKeys();
    }
}
