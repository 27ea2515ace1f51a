namespace VeltoEngine
{
    // Handle of a bitmap font: the glyphs of one texture, used by GUI texts
    // and GUI styles.
    public class Font : Object
    {
    }
}
