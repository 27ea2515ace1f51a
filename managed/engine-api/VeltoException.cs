namespace VeltoEngine
{
    // Raised by internal calls for bad argument values. The runtime creates it
    // through the parameterless constructor and then sets the message.
    public class VeltoException : System.Exception
    {
        public VeltoException() : base("A Velto runtime error occurred.")
        {
        }

        public VeltoException(string message) : base(message)
        {
        }
    }
}
