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

    // A material whose shader is made from ShaderText.
    public static Shader ShaderFromText(string text)
    {
        Material holder = new Material(text);
        return holder.shader;
    }
}
