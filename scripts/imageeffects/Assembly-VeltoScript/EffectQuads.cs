using VeltoEngine;

// Immediate-mode quads shared by the effect base and the drawing operations.
public static class EffectQuads
{
    // Depth of every effect quad in the 0..1 orthographic space.
    public const float Depth = 0.1f;

    // One quad with v = 1 at y1 and 0 at y2, u = 0 at x1 and 1 at x2
    // (inside Begin(QUADS) .. End()).
    public static void Quad(float x1, float x2, float y1, float y2, float z)
    {
        GL.TexCoord2(0.0f, 1.0f);
        GL.Vertex3(x1, y1, z);
        GL.TexCoord2(1.0f, 1.0f);
        GL.Vertex3(x2, y1, z);
        GL.TexCoord2(1.0f, 0.0f);
        GL.Vertex3(x2, y2, z);
        GL.TexCoord2(0.0f, 0.0f);
        GL.Vertex3(x1, y2, z);
    }

    // A one-texel frame around target (left, right, bottom, top) with every
    // pass of material.
    public static void PaintFrame(RenderTexture target, Material material)
    {
        RenderTexture.active = target;
        GL.PushMatrix();
        GL.LoadOrtho();
        float texelX = 1.0f / (target.width * 1.0f);
        float texelY = 1.0f / (target.height * 1.0f);
        for (int pass = 0; pass < material.passCount; pass++)
        {
            material.SetPass(pass);
            GL.Begin(7);   // quads
            Quad(0.0f, texelX, 0.0f, 1.0f, Depth);
            Quad(1.0f - texelX, 1.0f, 0.0f, 1.0f, Depth);
            Quad(0.0f, 1.0f, 0.0f, texelY, Depth);
            Quad(0.0f, 1.0f, 1.0f - texelY, 1.0f, Depth);
            GL.End();
        }
        GL.PopMatrix();
    }
}
