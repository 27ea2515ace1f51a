using VeltoEngine;

// Turns the image around a centre, within a radius per axis.
public class SwirlPass : PostPassBase
{
    public Vector2 radius = new Vector2(0.3f, 0.3f);
    public float angle = 50f;
    public Vector2 centre = new Vector2(0.5f, 0.5f);

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        WarpHelper.RenderDistortion(material, source, destination, angle, centre, radius);
    }
}
