namespace VeltoEngine
{
    // Handle of a GUI text drawn by a GUI layer.
    // TODO: the GUI text's members come with the GUI element classes.
    public class GUIText : GUIElement
    {
    }
}
