namespace VeltoEngine
{
    // Handle of a light component.
    // TODO: the light's members come with the camera, light and renderer classes.
    public class Light : Behaviour
    {
    }
}
