namespace VeltoEngine
{
    // Handle of a screen-space GUI component, shared by GUI texts and GUI textures.
    // TODO: hit test and screen rectangle come with the GUI element classes.
    public class GUIElement : Behaviour
    {
    }
}
