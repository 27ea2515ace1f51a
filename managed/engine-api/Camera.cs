namespace VeltoEngine
{
    // Handle of a camera.
    // TODO: the camera's members come with the camera classes.
    public class Camera : Behaviour
    {
    }
}
