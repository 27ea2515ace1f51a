namespace VeltoEngine
{
    // Handle of a game object: the container of components.
    // TODO: the game object's members come with the game-object internal calls.
    public class GameObject : Object
    {
    }
}
