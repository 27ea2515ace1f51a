using VeltoEngine;

// The script generator seeded with 5 gives 2262068647, 3082244601, 2404208486
// and 2870473994 as its first numbers.
public static class RandomTests
{
    private const uint kSeed = 5;
    private const float kFirstValue = 0.659596384f;
    private const float kSecondValue = 0.432189167f;
    private const float kThirdValue = 0.603985608f;
    private const float kFourthValue = 0.187165514f;

    public static void SequenceFromAFixedSeed()
    {
        EngineTestHooks.SeedScriptRandom(kSeed);
        Expect.Same(kFirstValue, Random.value, "first value");
        Expect.Same(kSecondValue, Random.value, "second value");
        Expect.Same(kThirdValue, Random.value, "third value");

        EngineTestHooks.SeedScriptRandom(kSeed);
        Expect.Same(2.68080711f, Random.Range(2f, 4f), "Range(2, 4) is 2 u + 4 (1 - u)");
        EngineTestHooks.SeedScriptRandom(kSeed);
        Expect.Equal(7, Random.Range(0, 10), "Range(0, 10) first");
        Expect.Equal(1, Random.Range(0, 10), "Range(0, 10) second");
        Expect.Equal(6, Random.Range(0, 10), "Range(0, 10) third");
        EngineTestHooks.SeedScriptRandom(kSeed);
        Expect.Equal(3, Random.Range(10, 0), "Range(10, 0) counts down from 10");
        EngineTestHooks.SeedScriptRandom(kSeed);
        Expect.Equal(2, Random.Range(-5, 5), "Range(-5, 5)");
    }

    public static void EqualBoundsDrawNothing()
    {
        EngineTestHooks.SeedScriptRandom(kSeed);
        Expect.Equal(5, Random.Range(5, 5), "Range(5, 5)");
        Expect.Same(kFirstValue, Random.value, "the integer form drew no number");
        EngineTestHooks.SeedScriptRandom(kSeed);
        Expect.Same(3f, Random.Range(3f, 3f), "Range(3f, 3f)");
        Expect.Same(kSecondValue, Random.value, "the float form drew one number");
    }

    public static void IntegerRangesStayInside()
    {
        EngineTestHooks.SeedScriptRandom(kSeed);
        bool outside = false;
        for (int i = 0; i < 200; ++i)
        {
            outside |= Random.Range(0, 1) != 0;
            int low = Random.Range(3, 7);
            outside |= low < 3 || low > 6;
            int high = Random.Range(7, 3);
            outside |= high < 4 || high > 7;
            float value = Random.value;
            outside |= value < 0f || value > 1f;
        }
        Expect.False(outside, "every draw stays in its range");
    }

    public static void SpherePointsAndTheNumbersTheyDraw()
    {
        EngineTestHooks.SeedScriptRandom(kSeed);
        Vector3 onSphere = Random.onUnitSphere;
        Expect.Near(1f, onSphere.magnitude, 1e-5f, "on the unit sphere");
        Expect.Same(kThirdValue, Random.value, "a point on the sphere draws two numbers");

        EngineTestHooks.SeedScriptRandom(kSeed);
        Vector3 inside = Random.insideUnitSphere;
        Expect.True(inside.magnitude <= 1.00001f, "inside the unit ball");
        Expect.Near(onSphere * Mathf.Pow(kThirdValue, 0.33333334f), inside, 1e-6f,
            "the point on the sphere scaled by the cube root of a third draw");
        EngineTestHooks.SeedScriptRandom(kSeed);
        Vector3 drawn = Random.insideUnitSphere;
        Expect.Same(kFourthValue, Random.value, "a point inside the sphere draws three numbers");
        Expect.Same(inside, drawn, "the same seed gives the same point");

        // z is drawn first as Range(-1, 1): u = kFirstValue gives -u + (1 - u).
        Expect.Same(-0.319192767f, onSphere.z, "z of the point on the sphere");
    }
}
