using VeltoEngine;

// The effect base's materials: kept while the shader stays, replaced (and the
// old one destroyed) when it changes.
public static class ScreenEffectCoreTests
{
    const string ShaderA = "Shader \"Test/A\" { SubShader { Pass { } } }";
    const string ShaderB = "Shader \"Test/B\" { SubShader { Pass { } } }";

    public static void TheMaterialStaysWhileItsShaderDoes()
    {
        GameObject owner = new GameObject("Effect");
        CoreEffectProbe effect = (CoreEffectProbe)owner.AddComponent(typeof(CoreEffectProbe));
        Shader a = EffectCalls.ShaderFromText(ShaderA);
        Shader b = EffectCalls.ShaderFromText(ShaderB);
        Material first = effect.CreateEffectMaterial(a, null);
        Expect.True(first != null, "a material for a supported shader");
        Expect.True(object.ReferenceEquals(first, effect.CreateEffectMaterial(a, first)), "same shader: same material");
        Material second = effect.CreateEffectMaterial(b, first);
        Expect.True(second != null && second.shader == b, "another shader: a new material");
        Expect.True(first == null, "the replaced material is destroyed");
        Expect.False(effect.ReportShader(b), "ReportShader answers false for a supported shader");
        VeltoEngine.Object.DestroyImmediate(owner);
    }
}
