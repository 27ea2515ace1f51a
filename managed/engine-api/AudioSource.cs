namespace VeltoEngine
{
    // Handle of an audio source.
    // TODO: the audio source's members come with the audio classes.
    public class AudioSource : Behaviour
    {
    }
}
