using VeltoEngine;

// Run with a time manager whose frame delta is 0.05 s (EngineApiTests.cpp).
public static class FrameTimeSmoothingTests
{
    public static void TheFourArgumentFormsUseTheFrameDelta()
    {
        Expect.Same(0.05f, Time.deltaTime, "Time.deltaTime");

        float velocity = 0f;
        Expect.Same(0.44459191f, Mathf.DampTowards(0f, 10f, ref velocity, 0.3f), "DampTowards");
        Expect.Same(15.9256792f, velocity, "DampTowards velocity");

        float angleVelocity = 0f;
        Expect.Same(350.889191f, Mathf.DampAngleTowards(350f, 10f, ref angleVelocity, 0.3f), "DampAngleTowards");
        Expect.Same(31.8513584f, angleVelocity, "DampAngleTowards velocity");
    }
}
