using System;
using VeltoEngine;

public static class LightTests
{
    private static Light NewLight()
    {
        return (Light)new GameObject("Lamp").AddComponent(typeof(Light));
    }

    public static void IntensityIsClampedToEight()
    {
        SceneTestHooks.ClearScene();
        Light light = NewLight();
        light.intensity = 9;
        Expect.Equal(8.0f, light.intensity, "above the range");
        light.intensity = -1;
        Expect.Equal(0.0f, light.intensity, "below the range");
        light.intensity = 0.5f;
        Expect.Equal(0.5f, light.intensity, "inside the range");
    }

    public static void TypeColourAndRangeAreAccepted()
    {
        SceneTestHooks.ClearScene();
        Light light = NewLight();
        light.type = LightType.Directional;
        light.color = new Color(1, 0.5f, 0.25f, 1);
        light.range = -5;
        light.type = (LightType)7;
        Expect.Equal(1.0f, light.intensity, "intensity untouched");
    }

    public static void ADestroyedLightRaises()
    {
        SceneTestHooks.ClearScene();
        Light light = NewLight();
        VeltoEngine.Object.DestroyImmediate(light);
        bool raised = false;
        try {
            light.intensity = 2;
        } catch (NullReferenceException) {
            raised = true;
        }
        Expect.True(raised, "null reference");
    }
}
