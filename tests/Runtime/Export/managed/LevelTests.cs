using VeltoEngine;

// Level loading from scripts over the build LevelBindingTests prepares: three
// levels, 0 "Menu" (not loaded by these tests), 1 "One" and 2 "Two".
public static class LevelTests
{
    const string kNotInTheBuild =
        " couldn't be loaded because it has not been added to the build settings.\n" +
        "To add a level to the build settings use the menu File->Build Settings...";

    public static void TheBuildsLevelsBeforeAnyLoad()
    {
        Expect.Equal(3, Application.levelCount, "level count");
        Expect.Equal(0, Application.loadedLevel, "loaded level");
        Expect.Equal("Menu", Application.loadedLevelName, "loaded level's name");
        Expect.False(Application.isLoadingLevel, "loading");
        Expect.True(Application.CanStreamedLevelBeLoaded("two"), "by name, any case");
        Expect.False(Application.CanStreamedLevelBeLoaded("Three"), "not in the build");
    }

    public static void LevelsOutsideTheBuildLoadNothingAndLogTheirError()
    {
        LogRecorder.Start();
        Application.LoadLevel(3);
        Application.LoadLevel("Nowhere");
        Application.LoadLevelAdditive(-2);
        Application.LoadLevelAdditive("One.scene");
        Expect.Equal("Error: Level '' (3)" + kNotInTheBuild + "|" +
            "Error: Level 'Nowhere' (-1)" + kNotInTheBuild + "|" +
            "Error: Level '' (-2)" + kNotInTheBuild + "|" +
            "Error: Level 'One.scene' (-1)" + kNotInTheBuild,
            LogRecorder.Stop(), "errors");
        Expect.False(Application.isLoadingLevel, "nothing queued");
        Expect.Equal(0, Application.loadedLevel, "loaded level");
    }

    public static void TheAsynchronousFormsReturnNullForALevelOutsideTheBuild()
    {
        LogRecorder.Start();
        Expect.True(Application.LoadLevelAsync(3) == null, "an index past the end");
        Expect.True(Application.LoadLevelAsync(-1) == null, "-1: by a null name");
        Expect.True(Application.LoadLevelAsync("Nowhere") == null, "an unknown name");
        Expect.True(Application.LoadLevelAdditiveAsync(3) == null, "additive, an index past the end");
        Expect.True(Application.LoadLevelAdditiveAsync("Nowhere") == null, "additive, an unknown name");
        string[] errors = LogRecorder.Stop().Split('|');
        Expect.Equal(5, errors.Length, "one error each");
        Expect.Equal("Error: Level '' (-1)" + kNotInTheBuild, errors[1], "-1");
        Expect.False(Application.isLoadingLevel, "nothing queued");
    }

    public static void TheBackgroundLoadingPriorityIsStoredUnchanged()
    {
        ThreadPriority before = Application.backgroundLoadingPriority;
        Application.backgroundLoadingPriority = ThreadPriority.High;
        Expect.Equal(ThreadPriority.High, Application.backgroundLoadingPriority, "high");
        Application.backgroundLoadingPriority = (ThreadPriority)7;
        Expect.Equal(7, (int)Application.backgroundLoadingPriority, "a number outside the classes");
        Application.backgroundLoadingPriority = before;
    }
}

// Level loads the C++ side follows through the passes (LevelBindingTests).
public static class LevelLoading
{
    // Keeps the asynchronous forms' operations alive while the test runs.
    static AsyncOperation s_Operation;

    // Starts a load in one of the script forms; answers whether a load is
    // under way, the loaded level and, for the asynchronous forms, whether an
    // operation came back.
    public static string Start(string form)
    {
        s_Operation = null;
        string result = "";
        switch (form)
        {
            case "LoadLevel(1)": Application.LoadLevel(1); break;
            case "LoadLevel(\"tWO\")": Application.LoadLevel("tWO"); break;
            case "LoadLevelAdditive(1)": Application.LoadLevelAdditive(1); break;
            case "LoadLevelAdditive(\"Two\")": Application.LoadLevelAdditive("Two"); break;
            case "LoadLevelAsync(2)": s_Operation = Application.LoadLevelAsync(2); break;
            case "LoadLevelAsync(\"One\")": s_Operation = Application.LoadLevelAsync("One"); break;
            case "LoadLevelAdditiveAsync(2)": s_Operation = Application.LoadLevelAdditiveAsync(2); break;
            case "LoadLevelAdditiveAsync(\"one\")": s_Operation = Application.LoadLevelAdditiveAsync("one"); break;
            default: return "unknown form " + form;
        }
        if (form.Contains("Async"))
            result = s_Operation != null ? " operation" : " null";
        return Application.isLoadingLevel + " " + Application.loadedLevel + result;
    }

    // The loaded level, its name and whether a load is under way.
    public static string State()
    {
        s_Operation = null;
        return Application.loadedLevel + " " + Application.loadedLevelName + " " + Application.isLoadingLevel;
    }
}
