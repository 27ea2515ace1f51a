using System;
using System.Reflection;
using VeltoEngine;

// Test subclasses of the effects, reaching what the effects keep protected.
public class CoreEffectProbe : ScreenEffectCore
{
}

public class FloatPassProbe : FloatParamPass
{
    public Material CurrentMaterial
    {
        get { return material; }
    }
}

public class PlainPassProbe : PlainShaderPass
{
}

public class LookupTintProbe : LookupTintPass
{
}

public class TexFloatProbe : TexFloatPass
{
}

// Releases its children a quarter second after it starts.
public class TimedSelfDestructProbe : TimedSelfDestruct
{
    public TimedSelfDestructProbe()
    {
        delay = 0.25f;
        releaseChildren = true;
    }
}

// An effect whose material cannot be made: OnRenderImage passes the picture
// through and returns what it borrowed.
public class FailingMaterialEffect : ScreenEffectCore
{
    public Shader missingShader;
    Material missingMaterial;

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        missingMaterial = CreateEffectMaterial(missingShader, missingMaterial);
        if (PassThroughWithout(source, destination, missingMaterial))
            return;
        RenderTexture temporary = RenderTexture.GetTemporary(4, 4);
        try
        {
            Graphics.Blit(source, temporary, missingMaterial);
            Graphics.Blit(temporary, destination, missingMaterial);
        }
        finally
        {
            RenderTexture.ReleaseTemporary(temporary);
        }
    }
}

// Calls the C++ tests make into the scripts.
public static class EffectCalls
{
    // The engine message OnRenderImage of an effect, as the camera sends it.
    public static void RenderImage(MonoBehaviour effect, RenderTexture source, RenderTexture destination)
    {
        for (Type type = effect.GetType(); type != null; type = type.BaseType)
        {
            MethodInfo method = type.GetMethod("OnRenderImage",
                BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.DeclaredOnly);
            if (method != null)
            {
                method.Invoke(effect, new object[] { source, destination });
                return;
            }
        }
        throw new InvalidOperationException(effect.GetType().Name + " has no OnRenderImage");
    }

    // One of the drawing operations (0 DrawQuad, 1 DrawQuadAtDistance, 2
    // PaintFrame) between a push and a pop of the caller's own, with inner
    // as the projection inside: an operation whose pushes and pops do not
    // match leaves another projection behind than the one before the push.
    public static void DrawInsideOwnPush(int operation, Texture source, RenderTexture target, Material material,
                                         Camera camera, Matrix4x4 inner)
    {
        GL.PushMatrix();
        GL.LoadProjectionMatrix(inner);
        if (operation == 0)
            EffectDrawing.DrawQuad(0.25f, 0.75f, 0.1f, 0.9f, source, target, material);
        else if (operation == 1)
            EffectDrawing.DrawQuadAtDistance(1.0f, source, target, material, camera);
        else
            EffectDrawing.PaintFrame(target, material);
        GL.PopMatrix();
    }

    // A material whose shader is made from ShaderText.
    public static Shader ShaderFromText(string text)
    {
        Material holder = new Material(text);
        return holder.shader;
    }
}
