using VeltoEngine;

// Immediate-mode drawing operations offered to other scripts: a textured quad
// in the orthographic 0..1 space, a quad filling a camera's view at a distance
// and a one-texel frame. Each draws once with every pass of the material.
// Texture coordinates run v = 1 at y1 and 0 at y2.
public class EffectDrawing : MonoBehaviour
{
    public static void DrawQuad(float x1, float x2, float y1, float y2, Texture source, RenderTexture target,
        Material material)
    {
        RenderTexture.active = target;
        material.SetTexture(EffectPropertyNames.MainTex, source);
        GL.PushMatrix();
        GL.LoadOrtho();
        for (int pass = 0; pass < material.passCount; pass++)
        {
            material.SetPass(pass);
            GL.Begin(7);   // quads
            EffectQuads.Quad(x1, x2, y1, y2, EffectQuads.Depth);
            GL.End();
        }
        GL.PopMatrix();
    }

    // A camera-aligned quad at distance in front of camera that exactly
    // fills its view there.
    public static void DrawQuadAtDistance(float distance, Texture source, RenderTexture target, Material material,
        Camera camera)
    {
        RenderTexture.active = target;
        material.SetTexture(EffectPropertyNames.MainTex, source);
        GL.PushMatrix();
        GL.LoadIdentity();
        GL.LoadProjectionMatrix(camera.projectionMatrix);
        float half = camera.fieldOfView * 0.5f * 0.017453292f;
        float cot = Mathf.Cos(half) / Mathf.Sin(half);
        float aspect = camera.aspect;
        float x1 = (aspect / -cot) * distance;
        float x2 = (aspect / cot) * distance;
        float y1 = (1.0f / -cot) * distance;
        float y2 = (1.0f / cot) * distance;
        for (int pass = 0; pass < material.passCount; pass++)
        {
            material.SetPass(pass);
            GL.Begin(7);   // quads
            EffectQuads.Quad(x1, x2, y1, y2, -distance);
            GL.End();
        }
        GL.PopMatrix();
    }

    public static void PaintFrame(RenderTexture target, Material material)
    {
        EffectQuads.PaintFrame(target, material);
    }

    public static void LogOnly(object first, object second)
    {
        Debug.Log("EffectDrawing.LogOnly was called.");
    }
}
