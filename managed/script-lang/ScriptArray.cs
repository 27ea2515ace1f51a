using System;
using System.Collections;

namespace VeltoScript.Lang
{
    // The script language's dynamic array: a growable list of untyped values
    // (value types boxed, null allowed). Writing past the end grows it.
    [Serializable]
    public class ScriptArray : CollectionBase
    {
        // What ToString puts between the elements' texts.
        private const string kSeparator = ", ";

        public ScriptArray()
        {
        }

        // A string becomes one element (it is not split into characters); any
        // other enumerable is appended element by element (null throws).
        public ScriptArray(IEnumerable items)
        {
            string text = items as string;
            if (text != null)
                Add(text);
            else
                AppendAll(items);
        }

        // Null for null; otherwise an array of the value's elements. A value
        // that is not enumerable throws ArgumentNullException.
        public static ScriptArray FromObject(object value)
        {
            if (value == null)
                return null;
            return new ScriptArray(value as IEnumerable);
        }

        public int ForwardToCollectionBase()
        {
            return Count;
        }

        // Conversion to another type: an array type gets a typed copy of the
        // elements; any other type the array itself.
        public object Coerce(Type to)
        {
            if (to != null && to.IsArray)
                return ToBuiltin(to.GetElementType());
            return this;
        }

        // A new array of the element type holding the elements in order; an
        // element the type cannot hold throws InvalidCastException.
        public Array ToBuiltin(Type elementType)
        {
            return InnerList.ToArray(elementType);
        }

        // Appends the value; its index.
        public int Add(object value)
        {
            return ((IList)this).Add(value);
        }

        public override string ToString()
        {
            return Join(kSeparator);
        }

        public string Join(string separator)
        {
            return LanguageRuntime.Join(this, separator);
        }

        public object this[int index]
        {
            get { return InnerList[index]; }
            set
            {
                EnsureLength(checked(index + 1));
                InnerList[index] = value;
            }
        }

        public void AppendAll(IEnumerable items)
        {
            if (items == null)
                throw new ArgumentNullException("items", "A script array can only be filled from an enumerable value.");
            foreach (object item in items)
                Add(item);
        }

        // Every value is accepted, null included.
        protected override void OnValidate(object value)
        {
        }

        // Appends null elements until the array holds length elements; never
        // removes any.
        public void EnsureLength(int length)
        {
            while (Count < length)
                InnerList.Add(null);
        }
    }
}
