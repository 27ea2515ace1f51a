namespace VeltoEngine
{
    // Base of the values a coroutine yields to say when it continues.
    public class YieldInstruction
    {
    }
}
