namespace VeltoEngine
{
    // Handle of a transform: position, rotation and scale in the hierarchy.
    // TODO: the transform's members come with the transform internal calls.
    public class Transform : Component
    {
    }
}
