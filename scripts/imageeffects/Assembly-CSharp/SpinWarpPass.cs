using VeltoEngine;

// Turns the image by a whole rotation around a centre, fading out at a radius per axis.
public class SpinWarpPass : PostPassBase
{
    public Vector2 radius = new Vector2(0.4f, 0.4f);
    public float angle = 50f;
    public Vector2 centre = new Vector2(0.5f, 0.5f);

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        WarpHelper.RenderDistortion(material, source, destination, angle, centre, radius);
    }
}
