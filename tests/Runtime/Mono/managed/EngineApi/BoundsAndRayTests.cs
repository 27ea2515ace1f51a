using System;
using VeltoEngine;

public static class BoundsAndRayTests
{
    private static Bounds MakeBounds(Vector3 center, Vector3 extents)
    {
        return EngineTestHooks.MakeBounds(ref center, ref extents);
    }

    public static void BoundsFromTheEngine()
    {
        Bounds box = MakeBounds(new Vector3(1f, 2f, 3f), new Vector3(0.5f, 1f, 1.5f));
        Expect.Same(new Vector3(1f, 2f, 3f), box.center, "center");
        Expect.Same(new Vector3(0.5f, 1f, 1.5f), box.extents, "extents");
        Expect.Equal(box.center.GetHashCode() ^ (box.extents.GetHashCode() << 2), box.GetHashCode(), "hash");
        Expect.True(box.Equals(MakeBounds(new Vector3(1f, 2f, 3f), new Vector3(0.5f, 1f, 1.5f))), "Equals a copy");
        Expect.False(box.Equals(MakeBounds(new Vector3(1f, 2f, 3f), new Vector3(0.5f, 1f, 2f))),
            "other extents");
        Expect.False(box.Equals(MakeBounds(new Vector3(1f, 2f, 4f), new Vector3(0.5f, 1f, 1.5f))), "other centre");
        Expect.False(box.Equals(box.center), "a Vector3 is no box");
        string text = box.ToString();
        Expect.True(text.Contains(box.center.ToString()) && text.Contains(box.extents.ToString()),
            "the text shows both vectors: " + text);
    }

    public static void RayFromTheEngine()
    {
        Vector3 origin = new Vector3(1f, 2f, 3f);
        Vector3 direction = new Vector3(0f, 0f, 1f);
        Ray ray = EngineTestHooks.MakeRay(ref origin, ref direction);
        Expect.Same(origin, ray.origin, "origin");
        Expect.Same(direction, ray.direction, "direction");
        string text = ray.ToString();
        Expect.True(text.Contains(origin.ToString()) && text.Contains(direction.ToString()),
            "the text shows both vectors: " + text);
    }

    // The array is promoted to the old generation before the engine stores
    // young colliders into it: without the store barrier a minor collection
    // would neither keep nor update them.
    public static void RaycastHitsKeepTheirColliderAcrossCollections()
    {
        RaycastHit[] hits = new RaycastHit[16];
        GC.Collect();
        GC.Collect();
        EngineTestHooks.FillHitsWithNewColliders(hits);
        GC.Collect(0);
        object[] garbage = new object[4096];
        for (int i = 0; i < garbage.Length; ++i)
            garbage[i] = new object[8];
        GC.Collect(0);
        GC.Collect();
        for (int i = 0; i < hits.Length; ++i)
        {
            string what = "hit " + i;
            // The colliders stand for no engine object, so the handles compare
            // equal to null: the references themselves are tested.
            Expect.True((object)hits[i].collider != null, what + " keeps its collider");
            if ((object)hits[i].collider == null)
                continue;
            Expect.Equal(typeof(Collider), hits[i].collider.GetType(), what + " collider class");
            Expect.Equal(1000 + i, EngineTestHooks.InstanceIDOf(hits[i].collider), what + " collider identity");
            Expect.Same(new Vector3(i, 2 * i, 3 * i), hits[i].point, what + " point");
            Expect.Same(new Vector3(0f, 1f, 0f), hits[i].normal, what + " normal");
        }
    }

    public static void BoneWeightHashAndEquals()
    {
        Vector4 weights = new Vector4(0.5f, 0.25f, 0.25f, 0f);
        BoneWeight a = EngineTestHooks.MakeBoneWeight(ref weights, 1, 2, 3, 4);
        Expect.Same(0.25f, a.weight1, "weight1");
        Expect.Equal(3, a.boneIndex2, "boneIndex2");
        Expect.True(a.Equals(EngineTestHooks.MakeBoneWeight(ref weights, 1, 2, 3, 4)), "Equals a copy");
        Expect.False(a.Equals(EngineTestHooks.MakeBoneWeight(ref weights, 1, 2, 3, 5)), "another bone");
        Vector4 other = new Vector4(0.5f, 0.25f, 0f, 0.25f);
        Expect.False(a.Equals(EngineTestHooks.MakeBoneWeight(ref other, 1, 2, 3, 4)), "other weights");
        Vector4 nanWeights = new Vector4(float.NaN, 0f, 0f, 0f);
        BoneWeight nan = EngineTestHooks.MakeBoneWeight(ref nanWeights, 0, 0, 0, 0);
        Expect.True(nan.Equals(nan), "NaN weights equal themselves");

        int expected = 1 ^ (2 << 2) ^ (3 >> 2) ^ (4 >> 1) ^ (BitConverter.SingleToInt32Bits(0.5f) << 5) ^
            (BitConverter.SingleToInt32Bits(0.25f) << 4) ^ (BitConverter.SingleToInt32Bits(0.25f) >> 4) ^
            (BitConverter.SingleToInt32Bits(0f) >> 3);
        Expect.Equal(expected, a.GetHashCode(), "hash");
        Vector4 negative = new Vector4(0f, 0f, 0f, -0f);
        Expect.Equal(int.MinValue >> 3, EngineTestHooks.MakeBoneWeight(ref negative, 0, 0, 0, 0).GetHashCode(),
            "-0 in weight3");
    }
}
