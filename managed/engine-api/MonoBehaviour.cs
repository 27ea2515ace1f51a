namespace VeltoEngine
{
    // Base class of every script component; the engine creates and binds its instances.
    public class MonoBehaviour : Behaviour
    {
    }
}
