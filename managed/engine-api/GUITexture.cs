namespace VeltoEngine
{
    // Handle of a GUI texture drawn by a GUI layer.
    // TODO: the GUI texture's members come with the GUI element classes.
    public class GUITexture : GUIElement
    {
    }
}
