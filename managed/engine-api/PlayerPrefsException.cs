using System;

namespace VeltoEngine
{
    // Thrown when the preferences store refuses a value.
    public sealed class PlayerPrefsException : Exception
    {
        public PlayerPrefsException(string error) : base(error)
        {
        }
    }
}
