using System;
using System.Collections;
using System.Globalization;
using System.Runtime.CompilerServices;
using System.Text;

namespace VeltoEngine
{
    // The running application: loading levels, quitting, the build's levels,
    // folders, versions, the device's language and network, screenshots, URLs,
    // the target frame rate and a handler for every engine log message.
    public sealed class Application
    {
        // Receives each log message: its text, its stack trace and its kind.
        public delegate void LogCallback(string condition, string stackTrace, LogType type);

        private static LogCallback s_LogCallback;

        // ---- Levels ----

        // The plain forms load by the next frame and return nothing; the
        // asynchronous ones return the operation, or null when the level is
        // not in the build (the error is logged). By index, or by name (any
        // letter case) when the index is -1.
        public static void LoadLevel(int index)
        {
            LoadLevelAsync(null, index, false, true);
        }

        public static void LoadLevel(string name)
        {
            LoadLevelAsync(name, -1, false, true);
        }

        public static AsyncOperation LoadLevelAsync(int index)
        {
            return LoadLevelAsync(null, index, false, false);
        }

        public static AsyncOperation LoadLevelAsync(string levelName)
        {
            return LoadLevelAsync(levelName, -1, false, false);
        }

        // The additive forms keep the current scene.
        public static AsyncOperation LoadLevelAdditiveAsync(int index)
        {
            return LoadLevelAsync(null, index, true, false);
        }

        public static AsyncOperation LoadLevelAdditiveAsync(string levelName)
        {
            return LoadLevelAsync(levelName, -1, true, false);
        }

        public static void LoadLevelAdditive(int index)
        {
            LoadLevelAsync(null, index, true, true);
        }

        public static void LoadLevelAdditive(string levelName)
        {
            LoadLevelAsync(levelName, -1, true, true);
        }

        public static bool CanStreamedLevelBeLoaded(string levelName)
        {
            return CanStreamedLevelBeLoadedByName(levelName);
        }

        public static float GetStreamProgressForLevel(string levelName)
        {
            return GetStreamProgressForLevelByName(levelName);
        }

        // ---- The player ----

        public static bool isNotEditor
        {
            get { return !isEditor; }
        }

        public static string absoluteURLAlias
        {
            get { return absoluteURL; }
        }

        // ---- Calls into the hosting page (only logged on this player) ----

        // The value as a literal of the page's script language.
        public static string ObjectToScriptLiteral(object value)
        {
            if (value == null)
                return "null";
            if (value.GetType() == typeof(string))
            {
                string text = (string)value;
                return "\"" + text.Replace("\\", "\\\\").Replace("\"", "\\\"").Replace("\n", "\\n") + "\"";
            }
            if (value.GetType() == typeof(int) || value.GetType() == typeof(short) || value.GetType() == typeof(uint) ||
                value.GetType() == typeof(ushort) || value.GetType() == typeof(byte))
                return value.ToString();
            if (value.GetType() == typeof(float))
                return ((float)value).ToString(NumberFormatInfo.InvariantInfo);
            if (value.GetType() == typeof(double))
                return ((double)value).ToString(NumberFormatInfo.InvariantInfo);
            if (value.GetType() == typeof(char))
            {
                char character = (char)value;
                if (character == '"')
                    return "\"\\\"\"";
                return "\"" + value.ToString() + "\"";
            }
            IList list = value as IList;
            if (list != null)
            {
                StringBuilder literal = new StringBuilder("[");
                for (int i = 0; i < list.Count; ++i)
                {
                    if (i != 0)
                        literal.Append(',');
                    literal.Append(ObjectToScriptLiteral(list[i]));
                }
                literal.Append(']');
                return literal.ToString();
            }
            return ObjectToScriptLiteral(value.ToString());
        }

        public static void ExternalCall(string functionName, params object[] args)
        {
            StringBuilder statement = new StringBuilder(functionName);
            statement.Append('(');
            for (int i = 0; i < args.Length; ++i)
            {
                if (i != 0)
                    statement.Append(',');
                statement.Append(ObjectToScriptLiteral(args[i]));
            }
            statement.Append(')');
            statement.Append(';');
            Internal_ExternalCall(statement.ToString());
        }

        public static void ExternalCallStatement(string statement)
        {
            if (statement.Length != 0 && statement[statement.Length - 1] != ';')
                statement += ";";
            Internal_ExternalCall(statement);
        }

        // ---- Log handler ----

        // The handler sees the messages of the main thread; null removes it.
        public static void RegisterLogCallback(LogCallback handler)
        {
            s_LogCallback = handler;
            SetLogCallbackDefined(handler != null, false);
        }

        // The handler sees the messages of every thread, on the thread that
        // logged them.
        public static void RegisterLogCallbackThreaded(LogCallback handler)
        {
            s_LogCallback = handler;
            SetLogCallbackDefined(handler != null, true);
        }

        // Called by the engine for each log message.
        private static void CallLogCallback(string logString, string stackTrace, LogType type)
        {
            LogCallback handler = s_LogCallback;
            if (handler != null)
                handler(logString, stackTrace, type);
        }

        // ---- Internal calls ----

        // Asks the player to quit after the current frame.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Quit();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CancelQuit();

        // This player does not end itself abruptly: the request is only logged.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CommitSuicide(int mode);

        public static extern int loadedLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string loadedLevelName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern AsyncOperation LoadLevelAsync(string monoLevelName, int index, bool additive,
            bool mustCompleteNextFrame);

        public static extern bool isLoadingLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int levelCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetStreamProgressForLevelByName(string levelName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetStreamProgressForLevel(int levelIndex);

        public static extern int streamedBytes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool CanStreamedLevelBeLoadedByName(string levelName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool CanStreamedLevelBeLoaded(int levelIndex);

        public static extern bool isPlaying
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool isEditor
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool isWebPlayer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern RuntimePlatform platform
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The next presented frame as a PNG file of that name in the
        // documents folder; a name with a folder part is refused.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CaptureScreenshot(string filename);

        public static extern bool runInBackground
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DontDestroyOnLoad(Object mono);

        public static extern string dataPath
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string persistentDataPath
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string temporaryCachePath
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string srcValue
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string absoluteURL
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_ExternalCall(string script);

        public static extern string veltoVersion
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetBuildVeltoVersion();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetNumericVeltoVersion(string version);

        public static extern bool webSecurityEnabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string webSecurityHostUrl
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // http, https and mailto URLs are handed to the system; others are refused.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void OpenURL(string url);

        public static extern int targetFrameRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern SystemLanguage systemLanguage
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void SetLogCallbackDefined(bool defined, bool threaded);

        // The loading thread's priority; it also sets how much loaded data
        // each frame takes in.
        public static extern ThreadPriority backgroundLoadingPriority
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern NetworkReachability internetReachability
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
