using System;
using VeltoEngine;

// Resources by path and bundle-creation requests over what ResourceBindingTests
// prepares (see there): the file objects are loaded by the lookups themselves.
public static class ResourceTests
{
    // The name and managed class of a lookup's result, or "null".
    static string Describe(VeltoEngine.Object found)
    {
        return found == null ? "null" : found.name + " " + found.GetType().Name;
    }

    public static void ThePathIsLowerCasedAndAnyKindQualifiesWithoutAType()
    {
        Expect.Equal("Readme TextAsset", Describe(Resources.Load("Docs/ReadMe")), "a file's text asset, by mixed case");
        Expect.Equal("read me", ((TextAsset)Resources.Load("docs/readme")).text, "its text");
        Expect.Equal("Player GameObject", Describe(Resources.Load("actors/player")), "a game object");
        Expect.Equal("Player GameObject", Describe(Resources.Load("MIXED/BOTH")), "the first entry of a path");
    }

    public static void WithATypeOnlyThatTypeOrAGameObjectsComponentOfItQualifies()
    {
        var cases = new[]
        {
            new { path = "docs/readme", type = typeof(TextAsset), expected = "Readme TextAsset" },
            new { path = "docs/readme", type = typeof(GameObject), expected = "null" },
            new { path = "actors/player", type = typeof(GameObject), expected = "Player GameObject" },
            new { path = "actors/player", type = typeof(Component), expected = "Player Transform" },
            new { path = "actors/player", type = typeof(Transform), expected = "Player Transform" },
            new { path = "actors/player", type = typeof(Recorder), expected = "Player MarkedRecorder" },
            new { path = "actors/player", type = typeof(IMarked), expected = "Player MarkedRecorder" },
            new { path = "actors/player", type = typeof(Camera), expected = "null" },
            new { path = "actors/player", type = typeof(TextAsset), expected = "null" },
            new { path = "mixed/both", type = typeof(TextAsset), expected = "Note TextAsset" },
            new { path = "mixed/both", type = typeof(MarkedRecorder), expected = "Player MarkedRecorder" },
        };
        foreach (var c in cases)
            Expect.Equal(c.expected, Describe(Resources.Load(c.path, c.type)), c.path + " as " + c.type.Name);
    }

    public static void EntriesWhoseObjectIsGoneAreSkippedAndMissesAreSilent()
    {
        LogRecorder.Start();
        Expect.Equal("Note TextAsset", Describe(Resources.Load("docs/gone")), "the entry after a destroyed one");
        Expect.Equal("null", Describe(Resources.Load("docs/lost")), "a destroyed object alone");
        Expect.Equal("null", Describe(Resources.Load("nothing/here")), "a path without entries");
        Expect.Equal("null", Describe(Resources.Load(null)), "a null path");
        Expect.Equal("", LogRecorder.Stop(), "nothing logged");
    }

    public static void ANullTypeThrows()
    {
        string thrown = "nothing";
        try
        {
            Resources.Load("docs/readme", null);
        }
        catch (Exception e)
        {
            thrown = e.GetType().Name + " '" + e.Message + "'";
        }
        Expect.Equal("NullReferenceException ''", thrown, "a null type");
    }

    public static void ARequestAnswersItsBundleLoadedWhenNeeded()
    {
        AssetBundleCreateRequest request = SceneTestHooks.CreateBundleRequest(true);
        VeltoEngine.Object bundle = request.assetBundle;
        Expect.Equal("Weapons", bundle != null ? bundle.name : "null", "the bundle");
        Expect.True(ReferenceEquals(bundle, request.assetBundle), "one twin");
    }

    public static void ARequestWithAnEmptyReferenceAnswersNull()
    {
        Expect.True(SceneTestHooks.CreateBundleRequest(false).assetBundle == null, "no bundle");
    }

    public static void ARequestMadeByAScriptHasNoOperation()
    {
        Expect.Throws<NullReferenceException>(() => { var unused = new AssetBundleCreateRequest().assetBundle; },
            "no native operation");
    }
}
