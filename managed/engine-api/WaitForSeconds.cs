namespace VeltoEngine
{
    // Continues the coroutine once that many seconds of game time have passed.
    public sealed class WaitForSeconds : YieldInstruction
    {
#pragma warning disable 414 // read by the engine as the first field
        private float m_Seconds;
#pragma warning restore 414

        public WaitForSeconds(float seconds)
        {
            m_Seconds = seconds;
        }
    }
}
