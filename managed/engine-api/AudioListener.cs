namespace VeltoEngine
{
    // Handle of the audio listener: the ears the audio sources are heard from.
    public class AudioListener : Behaviour
    {
    }
}
