using VeltoEngine;

// Scrolls two textures of its object's first material by advancing their
// offsets with the frame time. The offsets are not wrapped; the textures'
// wrap mode decides how they show. Each object scrolls its own copies of the
// materials (taking the renderer's materials makes them its own).
public class UvScroller : MonoBehaviour
{
    // The material's two scrolled textures: the base texture and the detail
    // texture laid over it.
    public const string FirstTextureProperty = "_MainTex";
    public const string SecondTextureProperty = "_Detail";

    // Texture widths and heights per second.
    public Vector2 speedA = new Vector2(-0.011f, 0.0f);
    public Vector2 speedB = new Vector2(-0.011f, 0.0f);
    // Applied to the second texture property.
    public Vector2 offsetA = new Vector2(0.0f, 0.0f);
    // Applied to the first texture property.
    public Vector2 offsetB = new Vector2(0.0f, 0.0f);

    void Update()
    {
        float dt = Time.deltaTime;
        offsetA += speedA * dt;
        offsetB += speedB * dt;
        renderer.materials[0].SetTextureOffset(FirstTextureProperty, offsetB);
        renderer.materials[0].SetTextureOffset(SecondTextureProperty, offsetA);
    }
}
