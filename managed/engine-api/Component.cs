namespace VeltoEngine
{
    // Handle of a component: an engine object attached to a game object.
    public class Component : Object
    {
    }
}
