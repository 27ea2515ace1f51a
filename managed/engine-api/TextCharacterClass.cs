namespace VeltoEngine
{
    // Character classes for word boundaries in text editing.
    public enum TextCharacterClass
    {
        Word = 0,
        Symbol = 1,
        Space = 3
    }
}
