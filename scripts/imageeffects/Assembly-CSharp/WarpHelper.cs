using VeltoEngine;

// Hands the warp effects' angle, centre and radius to their material and blits.
public static class WarpHelper
{
    private const float kDegreesToRadians = 0.0174532924f;

    // The arguments are local copies: the caller's fields never change. A
    // source stored upside down (negative texel height) mirrors the centre
    // vertically and turns the other way.
    public static void RenderDistortion(Material material, RenderTexture source, RenderTexture destination,
                                        float angle, Vector2 centre, Vector2 radius)
    {
        if (source.texelSize.y < 0f)
        {
            centre.y = 1f - centre.y;
            angle = -angle;
        }
        Matrix4x4 rotation = Matrix4x4.TRS(Vector3.zero, Quaternion.FromEulerAngles(0f, 0f, angle), Vector3.one);
        material.SetMatrix(PostPassPropertyNames.Rotation, rotation);
        material.SetVector(PostPassPropertyNames.CenterRadius, new Vector4(centre.x, centre.y, radius.x, radius.y));
        material.SetFloat(PostPassPropertyNames.Angle, angle * kDegreesToRadians);
        Graphics.Blit(source, destination, material);
    }

    public static void Blit(RenderTexture source, RenderTexture destination)
    {
        Graphics.Blit(source, destination);
    }

    public static void Blit(Material material, RenderTexture source, RenderTexture destination)
    {
        Graphics.Blit(source, destination, material);
    }
}
