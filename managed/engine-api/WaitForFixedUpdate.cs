namespace VeltoEngine
{
    // Continues the coroutine after the next fixed step.
    public sealed class WaitForFixedUpdate : YieldInstruction
    {
    }
}
