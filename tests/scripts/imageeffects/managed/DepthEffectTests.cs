using VeltoEngine;

// The depth-reading effects' arithmetic that needs no frame: the fog's corner
// rays and the light shafts' work sizes and tint.
public static class DepthEffectTests
{
    static Vector4 Row(Matrix4x4 m, int row)
    {
        return new Vector4(m[row, 0], m[row, 1], m[row, 2], m[row, 3]);
    }

    public static void FogCornerRaysReachTheFarPlane()
    {
        GameObject view = new GameObject("view");
        float scale;
        Matrix4x4 rays = DepthFogEffect.CornerRays(view.transform, 1.0f, 100.0f, 90.0f, 1.0f, out scale);
        Expect.Near(173.2f, scale, 0.05f, "ray length: 100 x sqrt 3");
        float side = 1.0f / Mathf.Sqrt(3.0f) * scale;
        // Rows: top left, top right, bottom right, bottom left.
        Vector3[] expected = {
            new Vector3(-side, side, side), new Vector3(side, side, side),
            new Vector3(side, -side, side), new Vector3(-side, -side, side),
        };
        for (int row = 0; row < 4; row++)
        {
            Vector4 ray = Row(rays, row);
            Expect.Near(expected[row], new Vector3(ray.x, ray.y, ray.z), 0.01f, "row " + row);
            Expect.Same(0.0f, ray.w, "row " + row + " w");
        }
        Object.DestroyImmediate(view);
    }

    public static void FogCornerRaysTurnWithTheCamera()
    {
        GameObject view = new GameObject("view");
        view.transform.rotation = Quaternion.FromEulerAngles(0.0f, 90.0f, 0.0f);
        float scale;
        Matrix4x4 rays = DepthFogEffect.CornerRays(view.transform, 1.0f, 100.0f, 90.0f, 1.0f, out scale);
        float side = 1.0f / Mathf.Sqrt(3.0f) * scale;
        // Looking down +x: the top left ray leans towards +z (the camera's left).
        Vector4 topLeft = Row(rays, 0);
        Expect.Near(new Vector3(side, side, side), new Vector3(topLeft.x, topLeft.y, topLeft.z), 0.01f, "top left");
        Object.DestroyImmediate(view);
    }

    public static void ShaftWorkSizes()
    {
        Expect.Same(4.0f, RadialShaftsEffect.WorkDivider(0), "quarter");
        Expect.Same(2.0f, RadialShaftsEffect.WorkDivider(1), "half");
        Expect.Same(1.0f, RadialShaftsEffect.WorkDivider(2), "full");
        Expect.Same(4.0f, RadialShaftsEffect.WorkDivider(7), "any other: quarter");
    }

    public static void ALightBehindTheCameraGivesNoShafts()
    {
        Color tint = new Color(0.2f, 0.4f, 0.6f, 1.0f);
        Expect.Same(Vector4.zero, RadialShaftsEffect.ShaftTint(new Vector3(0.5f, 0.5f, -1.0f), tint, 2.0f), "behind");
        Expect.Same(new Vector4(0.4f, 0.8f, 1.2f, 2.0f),
                    RadialShaftsEffect.ShaftTint(new Vector3(0.5f, 0.5f, 1.0f), tint, 2.0f), "ahead");
    }
}

// The depth-reading effects as the tests add them (test-script classes).
public class BokehProbe : BokehDepthOfFieldEffect
{
}

public class TwoLayerProbe : TwoLayerDepthOfFieldEffect
{
}

public class ShaftsProbe : RadialShaftsEffect
{
}

public class FogProbe : DepthFogEffect
{
}
