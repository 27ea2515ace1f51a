namespace VeltoEngine
{
    // Handle of an animation component.
    // TODO: the animation's members come with the animation classes.
    public class Animation : Behaviour
    {
    }
}
