namespace VeltoEngine
{
    // Handle of a network view, which synchronises its game object over the network.
    // TODO: the network view's members come with the networking classes.
    public class NetworkView : Behaviour
    {
    }
}
