namespace VeltoEngine
{
    // Continues the coroutine at the end of the current frame, after rendering.
    public sealed class WaitForEndOfFrame : YieldInstruction
    {
    }
}
