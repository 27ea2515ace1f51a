using System;
using System.Diagnostics;
using System.Reflection;
using System.Text;

namespace VeltoEngine
{
    // Turns exceptions and stack traces into the text the engine logs. Every
    // processed frame names its source as "(at <file>:<line>)", which the
    // engine reads back to point a report at the script's line.
    public static class StackTraceUtility
    {
        private static string s_ProjectFolder = "";

        private const string kLineSeparator = "\n";
        private const string kMessageSeparator = ": ";
        private const string kRethrowPrefix = "Rethrow as ";
        private const string kNamespaceSeparator = ".";
        private const string kMemberSeparator = ":";
        private const string kParameterListOpen = "(";
        private const string kParameterSeparator = ", ";
        private const string kClose = ")";
        private const string kFileReferenceOpen = " (at ";

        // Texts of the runtime's own trace format that processing drops or rewrites.
        private const string kSkipPrefix = "at (wrapper ";
        private const string kStopPrefix = "at VeltoEngine.SetupCoroutine.";
        private const string kCutMarker = " (";
        private const string kGenericFramePrefix = "at ";
        private const string kBracketClose = "]";
        private const string kCallPrefix = "at ";
        private const string kOffsetOpener = " [0x";
        private const string kMissingFile = " in <filename unknown>:0";
        private const string kFileLocation = " in ";
        private const string kExcludedNamespace = "VeltoEngine";
        private const string kExcludedClass = "Debug";

        private static readonly string[] kSystemPrefixes = {
            "System.", "Mono.", "Microsoft.", "at System.", "at Mono.", "at Microsoft.",
        };
        private static readonly string[] kDropMarkers = {
            "(wrapper ", "--- End of stack trace", "VeltoEngine.StackTraceUtility",
        };

        public static void SetProjectFolder(string folder)
        {
            s_ProjectFolder = folder;
        }

        public static string ExtractStackTrace()
        {
            return FormatStackTrace(new StackTrace(1, true));
        }

        public static bool StartsWithSystemPrefix(object value)
        {
            string text = (string)value;
            foreach (string prefix in kSystemPrefixes)
            {
                if (text.StartsWith(prefix, StringComparison.Ordinal))
                    return true;
            }
            return false;
        }

        public static string ExceptionToText(object exception)
        {
            string message;
            string stackTrace;
            ExtractStringFromExceptionInternal(exception, out message, out stackTrace);
            return message + kLineSeparator + stackTrace;
        }

        // message: the innermost exception's class name and message; stackTrace:
        // the traces of the chain, innermost first, each outer one after its
        // rethrow line, then the trace of the calling thread.
        public static void ExtractStringFromExceptionInternal(object exceptionObject, out string message, out string stackTrace)
        {
            if (exceptionObject == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with a null exception");
            Exception exception = exceptionObject as Exception;
            if (exception == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with an object that is not an exception");

            string firstTrace = exception.StackTrace;
            StringBuilder builder = new StringBuilder(firstTrace != null ? firstTrace.Length * 2 : 512);
            message = "";
            string traceText = "";
            while (exception != null)
            {
                string ownTrace = exception.StackTrace ?? "";
                traceText = traceText.Length == 0 ? ownTrace : ownTrace + kLineSeparator + traceText;

                string thisMessage = exception.GetType().Name;
                string exceptionMessage = exception.Message ?? "";
                if (exceptionMessage.Trim().Length != 0)
                    thisMessage = thisMessage + kMessageSeparator + exceptionMessage;
                message = thisMessage;

                if (exception.InnerException != null)
                    traceText = kRethrowPrefix + thisMessage + kLineSeparator + traceText;
                exception = exception.InnerException;
            }
            builder.Append(traceText + kLineSeparator);
            builder.Append(FormatStackTrace(new StackTrace(1, true)));
            stackTrace = builder.ToString();
        }

        public static string PostprocessStacktrace(string trace, bool stripEngineInternals)
        {
            if (trace == null)
                return "";
            string[] lines = trace.Split('\n');
            for (int i = 0; i < lines.Length; i++)
                lines[i] = lines[i].Trim();

            StringBuilder builder = new StringBuilder(trace.Length);
            for (int i = 0; i < lines.Length; i++)
            {
                string line = lines[i];
                if (line.Length == 0 || line[0] == '\n' || line.StartsWith(kSkipPrefix, StringComparison.Ordinal))
                    continue;
                if (stripEngineInternals && line.StartsWith(kStopPrefix, StringComparison.Ordinal))
                    break;
                if (stripEngineInternals && i < lines.Length - 1 && StartsWithSystemPrefix(line))
                {
                    if (StartsWithSystemPrefix(lines[i + 1]))
                        continue;
                    int cut = line.IndexOf(kCutMarker, StringComparison.Ordinal);
                    if (cut != -1)
                        line = line.Substring(0, cut);
                }
                if (ContainsAny(line, kDropMarkers))
                    continue;
                if (stripEngineInternals && line.StartsWith(kGenericFramePrefix, StringComparison.Ordinal) &&
                    line.EndsWith(kBracketClose, StringComparison.Ordinal))
                    continue;
                if (line.StartsWith(kCallPrefix, StringComparison.Ordinal))
                    line = line.Remove(0, 3);

                int opener = line.IndexOf(kOffsetOpener, StringComparison.Ordinal);
                if (opener != -1)
                {
                    int close = line.IndexOf(kBracketClose, opener, StringComparison.Ordinal);
                    if (close != -1)
                        line = line.Remove(opener, close - opener + 1);
                }

                line = line.Replace(kMissingFile, "");
                if (s_ProjectFolder.Length != 0)
                    line = line.Replace(s_ProjectFolder, "");
                line = line.Replace('\\', '/');

                int location = line.LastIndexOf(kFileLocation, StringComparison.Ordinal);
                if (location != -1)
                {
                    line = line.Remove(location, kFileLocation.Length);
                    line = line.Insert(location, kFileReferenceOpen);
                    line = line + kClose;
                }
                builder.Append(line);
                builder.Append(kLineSeparator);
            }
            return builder.ToString();
        }

        public static string FormatStackTrace(StackTrace trace)
        {
            StringBuilder builder = new StringBuilder(255);
            for (int i = 0; i < trace.FrameCount; i++)
            {
                StackFrame frame = trace.GetFrame(i);
                MethodBase method = frame.GetMethod();
                if (method == null)
                    continue;
                Type type = method.DeclaringType;
                if (type == null)
                    continue;

                string space = type.Namespace;
                if (!string.IsNullOrEmpty(space))
                {
                    builder.Append(space);
                    builder.Append(kNamespaceSeparator);
                }
                builder.Append(type.Name);
                builder.Append(kMemberSeparator);
                builder.Append(method.Name);
                builder.Append(kParameterListOpen);
                ParameterInfo[] parameters = method.GetParameters();
                for (int j = 0; j < parameters.Length; j++)
                {
                    if (j != 0)
                        builder.Append(kParameterSeparator);
                    builder.Append(parameters[j].ParameterType.Name);
                }
                builder.Append(kClose);

                string file = frame.GetFileName();
                if (file != null && !(type.Name == kExcludedClass && type.Namespace == kExcludedNamespace))
                {
                    builder.Append(kFileReferenceOpen);
                    if (s_ProjectFolder.Length != 0 && file.StartsWith(s_ProjectFolder, StringComparison.Ordinal))
                        file = file.Substring(s_ProjectFolder.Length);
                    builder.Append(file);
                    builder.Append(kMemberSeparator);
                    builder.Append(frame.GetFileLineNumber().ToString());
                    builder.Append(kClose);
                }
                builder.Append(kLineSeparator);
            }
            return builder.ToString();
        }

        private static bool ContainsAny(string line, string[] markers)
        {
            foreach (string marker in markers)
            {
                if (line.IndexOf(marker, StringComparison.Ordinal) != -1)
                    return true;
            }
            return false;
        }
    }
}
