using System;
using VeltoEngine;

public static class ApplicationTests
{
    public static void QuitAsksThePlayerToStop()
    {
        Application.Quit();
        Expect.True(SceneTestHooks.QuitRequested(), "quit");
        Application.CancelQuit();
        Expect.False(SceneTestHooks.QuitRequested(), "cancelled");
    }

    public static void AnAbruptEndIsOnlyLogged()
    {
        LogRecorder.Start();
        Application.CommitSuicide(1);
        Expect.Equal("Warning: Application.CommitSuicide(1) is ignored: use Application.Quit to end the player",
            LogRecorder.Stop(), "log");
        Expect.False(SceneTestHooks.QuitRequested(), "no quit request");
    }

    public static void FixedAnswersOfThisPlayer()
    {
        Expect.Equal(8, (int)Application.platform, "platform");
        Expect.False(Application.isEditor, "editor");
        Expect.True(Application.isNotEditor, "not editor");
        Expect.False(Application.isWebPlayer, "web player");
        Expect.Equal("3.4.2f2", Application.veltoVersion, "version");
        Expect.Equal(0x03428002, Application.GetNumericVeltoVersion("3.4.2f2"), "packed");
        Expect.Equal(0, Application.GetNumericVeltoVersion(""), "empty");
        Expect.False(Application.webSecurityEnabled, "web security");
        Expect.Equal("", Application.webSecurityHostUrl, "host");
        Expect.Equal(0, Application.streamedBytes, "streamed bytes");
        Expect.Equal(1.0f, Application.GetStreamProgressForLevel("Anything"), "progress by name");
        Expect.Equal(0.0f, Application.GetStreamProgressForLevel(-1), "progress of -1");
    }

    public static void TheTargetFrameRateIsStoredUnchanged()
    {
        Application.targetFrameRate = -5;
        Expect.Equal(-5, Application.targetFrameRate, "-5");
        Application.targetFrameRate = 30;
        Expect.Equal(30, Application.targetFrameRate, "30");
        Application.targetFrameRate = -1;
    }

    public static void ScreenshotsStayInTheDocumentsFolder()
    {
        LogRecorder.Start();
        Application.CaptureScreenshot("../outside.png");
        string log = LogRecorder.Stop();
        Expect.True(log.StartsWith("Error: "), "refused and logged: " + log);
    }

    // The fixture only logs the URLs that would be opened.
    public static void OnlyWebAndMailURLsAreOpened()
    {
        LogRecorder.Start();
        Application.OpenURL("https://example.org/a?b=c");
        Application.OpenURL("file:///etc/passwd");
        Application.OpenURL("http://x/ ; rm -rf /");
        Expect.Equal("Log: OpenURL: https://example.org/a?b=c (URL opening is off in this run)|" +
            "Warning: OpenURL: 'file:///etc/passwd' is not opened: only http, https and mailto URLs are|" +
            "Warning: OpenURL: 'http://x/ ; rm -rf /' is not opened: only http, https and mailto URLs are",
            LogRecorder.Stop(), "log");
    }

    public static void ScriptLiteralsAndExternalCalls()
    {
        Expect.Equal("null", Application.ObjectToScriptLiteral(null), "null");
        Expect.Equal("\"a\\\"b\"", Application.ObjectToScriptLiteral("a\"b"), "string");
        Expect.Equal("\"\\\"\"", Application.ObjectToScriptLiteral('"'), "quote character");
        Expect.Equal("\"x\"", Application.ObjectToScriptLiteral('x'), "character");
        Expect.Equal("0.5", Application.ObjectToScriptLiteral(0.5f), "float");
        Expect.Equal("[1,\"b\"]", Application.ObjectToScriptLiteral(new object[] { 1, "b" }), "list");
        LogRecorder.Start();
        Application.ExternalCallStatement("f()");
        Application.ExternalCallStatement("g();");
        Application.ExternalCallStatement("");
        Application.ExternalCall("h", 1, "two");
        Expect.Equal("Log: External Call: f();|Log: External Call: g();|Log: External Call: |Log: External Call: h(1,\"two\");",
            LogRecorder.Stop(), "statements");
    }

    public static void TheLogHandlerIsReplacedAndRemoved()
    {
        int first = 0;
        int second = 0;
        Application.RegisterLogCallback((message, trace, type) => ++first);
        Application.RegisterLogCallback((message, trace, type) => ++second);
        Debug.Log("one");
        Application.RegisterLogCallback(null);
        Debug.Log("two");
        Expect.Equal(0, first, "the first handler was replaced");
        Expect.Equal(1, second, "the second handler saw one message");
    }
}
