using System;
using System.Collections;
using System.Collections.Generic;
using System.Text;

namespace VeltoScript.Lang
{
    // The few operations of the script language's runtime that this module
    // needs: joining texts, coercion to a list, conversion to an enumerable and
    // the registry of extension types. Kept inside the module, so scripts need
    // no other runtime library.
    internal static class LanguageRuntime
    {
        private static readonly List<Type> s_ExtensionTypes = new List<Type>();

        // The elements' texts with the separator between them; null elements
        // give empty texts.
        public static string Join(IEnumerable items, string separator)
        {
            StringBuilder text = new StringBuilder();
            bool first = true;
            foreach (object item in items)
            {
                if (!first)
                    text.Append(separator);
                text.Append(item);
                first = false;
            }
            return text.ToString();
        }

        // The value as a list: a list as it is, a script array through its own
        // conversion; anything else throws InvalidCastException.
        public static IList CoerceToList(object value)
        {
            IList list = value as IList;
            if (list != null)
                return list;
            ScriptArray array = value as ScriptArray;
            list = array != null ? array.Coerce(typeof(IList)) as IList : null;
            if (list == null)
                throw new InvalidCastException("Cannot convert a value of type " + value.GetType() + " to a list.");
            return list;
        }

        // The value as an enumerable; a value that cannot be enumerated throws
        // ArgumentException.
        public static IEnumerable ToEnumerable(object value)
        {
            IEnumerable enumerable = value as IEnumerable;
            if (enumerable != null)
                return enumerable;
            string type = value == null ? "null" : value.GetType().ToString();
            throw new ArgumentException("Cannot enumerate a value of type " + type + ".", "value");
        }

        public static void RegisterExtensionType(Type type)
        {
            lock (s_ExtensionTypes)
            {
                if (!s_ExtensionTypes.Contains(type))
                    s_ExtensionTypes.Add(type);
            }
        }

        public static bool IsExtensionType(Type type)
        {
            lock (s_ExtensionTypes)
                return s_ExtensionTypes.Contains(type);
        }
    }
}
