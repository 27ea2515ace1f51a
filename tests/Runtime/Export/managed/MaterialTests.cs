using System;
using System.Runtime.CompilerServices;
using VeltoEngine;
using Object = VeltoEngine.Object;

// Native state the material tests read (GraphicsBindingTests.cpp).
public static class MaterialTestHooks
{
    // "r g b a" of a colour property in the material's property values, or "none".
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern string ColorOf(Material material, string name);

    // A float property's value, or -12345 when it has none.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern float FloatOf(Material material, string name);

    // The device texture ID a texture property holds: 0 none, -1 no such property.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int TextureIDOf(Material material, string name);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int TextureID(Texture texture);

    // Makes a shader of the text and registers it with the script mapper.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void RegisterShader(string name, string text);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int MaterialCount();

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool SurvivesLevelLoads(Object handle);
}

// Material and Shader on the recording device.
public static class MaterialTests
{
    private const string kShaderText =
        "Shader \"Test/Material\" { Properties { _Color (\"Main Color\", Color) = (1, 1, 1, 1) " +
        "_MainTex (\"Base\", 2D) = \"white\" {} _Shininess (\"Shininess\", Float) = 0.5 } " +
        "SubShader { Pass { } } }";

    public static void ColorSettersReachTheMaterial()
    {
        Material material = new Material(kShaderText);
        Expect.Equal("1 1 1 1", MaterialTestHooks.ColorOf(material, "_Color"), "the Properties default");
        material.color = new Color(0.25f, 0.5f, 0.75f, 1.0f);
        Expect.Equal("0.25 0.5 0.75 1", MaterialTestHooks.ColorOf(material, "_Color"), "color");
        material.SetColor("_Tint", new Color(1.0f, 0.0f, 0.5f, 0.5f));
        Expect.Equal("1 0 0.5 0.5", MaterialTestHooks.ColorOf(material, "_Tint"), "an undeclared name");
        material.SetVector("_Tint", new Vector4(1.0f, 2.0f, 3.0f, 4.0f));
        Expect.Equal("1 2 3 4", MaterialTestHooks.ColorOf(material, "_Tint"), "a vector is a colour");
    }

    public static void FloatSettersReachTheMaterial()
    {
        Material material = new Material(kShaderText);
        Expect.Near(0.5f, MaterialTestHooks.FloatOf(material, "_Shininess"), 0.0f, "the Properties default");
        material.SetFloat("_Shininess", 2.0f);
        Expect.Near(2.0f, MaterialTestHooks.FloatOf(material, "_Shininess"), 0.0f, "SetFloat");

        // A long name and a name beyond ASCII name the same property as their text.
        string longName = "_" + new string('x', 299);
        material.SetFloat(longName, 3.0f);
        Expect.Near(3.0f, MaterialTestHooks.FloatOf(material, longName), 0.0f, "a 300-character name");
        material.SetFloat("_Glänzend", 4.0f);
        Expect.Near(4.0f, MaterialTestHooks.FloatOf(material, "_Glänzend"), 0.0f, "a non-ASCII name");
    }

    public static void TextureSettersReachTheMaterial()
    {
        Material material = new Material(kShaderText);
        Texture2D texture = new Texture2D(4, 4);
        material.texture = texture;
        Expect.Equal(MaterialTestHooks.TextureID(texture), MaterialTestHooks.TextureIDOf(material, "_MainTex"),
            "texture");
        material.SetTexture("_MainTex", null);
        Expect.Equal(0, MaterialTestHooks.TextureIDOf(material, "_MainTex"), "null clears the property");
        material.SetTexture("_Detail", texture);
        Expect.Equal(MaterialTestHooks.TextureID(texture), MaterialTestHooks.TextureIDOf(material, "_Detail"),
            "an undeclared texture property");
        material.textureOffset = new Vector2(0.5f, 0.25f);
        material.textureScale = new Vector2(2.0f, 3.0f);
    }

    public static void ShaderFindLooksShadersUpByName()
    {
        MaterialTestHooks.RegisterShader("Test/Found", "Shader \"Test/Found\" { SubShader { Pass { } Pass { } } }");
        Shader found = Shader.Find("Test/Found");
        Expect.True(found != null, "a registered shader");
        Expect.True(found.isSupported, "supported");
        Expect.True(Shader.Find("Test/Missing") == null, "an unknown name");
        Expect.True(Shader.Find("") == null, "the empty name");
        Expect.True(Shader.Find(null) == null, "null");

        Material material = new Material(found);
        Expect.True(material.shader == found, "a material for the shader");
        Expect.Equal(2, material.passCount, "its passes");
    }

    public static void ScriptMadeMaterialsSurviveLevelLoads()
    {
        Material fromText = new Material(kShaderText);
        Expect.True(MaterialTestHooks.SurvivesLevelLoads(fromText), "a material made from text");
        Expect.True(MaterialTestHooks.SurvivesLevelLoads(fromText.shader), "and its shader");
        Material fromShader = new Material(fromText.shader);
        Expect.True(MaterialTestHooks.SurvivesLevelLoads(fromShader), "a material made for a shader");
    }

    public static void AMaterialNeedsAShader()
    {
        int before = MaterialTestHooks.MaterialCount();
        GraphicsTestSupport.MessageOf<NullReferenceException>(delegate { new Material((Shader) null); },
            "a null shader");
        Expect.Equal(before, MaterialTestHooks.MaterialCount(), "no material made");
        GraphicsTestSupport.MessageOf<NullReferenceException>(delegate { new Material((string) null); },
            "null text");
    }

    public static void PassesOutOfRangeAreRefused()
    {
        Material material = new Material(kShaderText);
        Expect.Equal(1, material.passCount, "one pass");
        Expect.False(material.SetPass(1), "the pass count");
        Expect.False(material.SetPass(-1), "a negative pass");
        Expect.True(material.SetPass(0), "the pass");
    }

    public static void CopyingPropertiesKeepsTheShader()
    {
        Material target = new Material(kShaderText);
        Material source = new Material("Shader \"Test/Other\" { SubShader { Pass { } Pass { } } }");
        source.SetColor("_Color", new Color(0.0f, 1.0f, 0.0f, 1.0f));
        Shader shader = target.shader;
        target.CopyPropertiesFromMaterial(source);
        Expect.True(target.shader == shader, "the shader stays");
        Expect.Equal("0 1 0 1", MaterialTestHooks.ColorOf(target, "_Color"), "the values are copied");
        target.CopyPropertiesFromMaterial(null);
        Expect.Equal("0 1 0 1", MaterialTestHooks.ColorOf(target, "_Color"), "a null source changes nothing");
    }
}
