using System;
using System.Collections;

namespace VeltoScript.Lang
{
    // Services compiled script code calls: the enumerator a for-in loop runs
    // over, and writing the loop variable back into its collection.
    public class ScriptRuntimeServices
    {
        private static IEnumerator s_EmptyEnumerator;
        private static bool s_Initialized;

        static ScriptRuntimeServices()
        {
            InitStatics();
            LanguageRuntime.RegisterExtensionType(typeof(ScriptExtensions));
            s_Initialized = true;
        }

        public ScriptRuntimeServices()
        {
        }

        internal static bool Initialized
        {
            get { return s_Initialized; }
        }

        // First match wins: null loops zero times; arrays of values and script
        // arrays are walked by index (so the loop can write back); other
        // enumerables give their own enumerator; an enumerator is used as it
        // is; anything else must convert to an enumerable.
        public static IEnumerator GetEnumerator(object value)
        {
            if (value == null)
                return s_EmptyEnumerator;
            if (IsValueTypeArray(value) || value is ScriptArray)
                return new ScriptListEnumerator(LanguageRuntime.CoerceToList(value));
            IEnumerable enumerable = value as IEnumerable;
            if (enumerable != null)
                return enumerable.GetEnumerator();
            IEnumerator enumerator = value as IEnumerator;
            if (enumerator != null)
                return enumerator;
            return LanguageRuntime.ToEnumerable(value).GetEnumerator();
        }

        // Stores the value at the loop's current position when the loop walks
        // a list by index; other loops drop it.
        public static void UpdateCurrent(IEnumerator enumerator, object value)
        {
            if (enumerator == null)
                throw new ArgumentNullException("enumerator", "A loop variable can only be written back inside a loop.");
            ScriptListEnumerator listEnumerator = enumerator as ScriptListEnumerator;
            if (listEnumerator != null)
                listEnumerator.Update(value);
        }

        public static bool IsValueTypeArray(object value)
        {
            Array array = value as Array;
            return array != null && array.GetType().GetElementType().IsValueType;
        }

        public static void InitStatics()
        {
            s_EmptyEnumerator = new object[0].GetEnumerator();
        }
    }
}
