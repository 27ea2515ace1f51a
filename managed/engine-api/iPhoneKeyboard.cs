using System;
using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // A request for the on-screen keyboard. There is one keyboard: a new
    // request takes it over, and every request reads its text and done flag.
    public sealed class iPhoneKeyboard
    {
#pragma warning disable 169, 649 // written by the engine only
        private IntPtr m_Ptr;
#pragma warning restore 169, 649

        public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection,
            bool multiline, bool secure)
        {
            return Open(text, keyboardType, autocorrection, multiline, secure, false, "");
        }

        public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection,
            bool multiline, bool secure, bool alert, string textPlaceholder)
        {
            return new iPhoneKeyboard(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
        }

        public iPhoneKeyboard(string text, iPhoneKeyboardType keyboardType, bool autocorrection, bool multiline,
            bool secure, bool alert, string textPlaceholder)
        {
            iPhoneKeyboard_InternalConstructorHelperArguments arguments =
                new iPhoneKeyboard_InternalConstructorHelperArguments();
            arguments.text = text;
            arguments.textPlaceholder = textPlaceholder;
            arguments.keyboardType = (int)keyboardType;
            arguments.autocorrection = autocorrection ? 1 : 0;
            arguments.multiline = multiline ? 1 : 0;
            arguments.secure = secure ? 1 : 0;
            arguments.alert = alert ? 1 : 0;
            iPhoneKeyboard_InternalConstructorHelper(arguments);
        }

        // The request is deleted on the main thread; nothing may escape a finalizer.
        ~iPhoneKeyboard()
        {
            try
            {
                Destroy();
            }
            catch
            {
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void iPhoneKeyboard_InternalConstructorHelper(
            iPhoneKeyboard_InternalConstructorHelperArguments arguments);

        public extern string text
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Set when the keyboard closes (finished or dismissed).
        public extern bool done
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Gives the request back; the keyboard on the screen is left as it is.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Destroy();
    }
}
