using System.IO;
using System.Runtime.CompilerServices;
using System.Text;

namespace VeltoEngine
{
    // Console output of managed code, written to the engine console unchanged.
    // Every other write of the base class ends in one of the two overrides.
    public sealed class VeltoLogWriter : TextWriter
    {
        public override Encoding Encoding
        {
            get { return Encoding.UTF8; }
        }

        public static void Init()
        {
            System.Console.SetOut(new VeltoLogWriter());
        }

        public override void Write(char value)
        {
            WriteStringToVeltoLog(value.ToString());
        }

        public override void Write(string value)
        {
            WriteStringToVeltoLog(value);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void WriteStringToVeltoLog(string text);
    }
}
