namespace VeltoEngine
{
    // The editing operations that the text-editing key table can name; the
    // gaps (8, 9, 24, 25) name no operation.
    public enum TextEditOperation
    {
        CursorLeft = 0,
        CursorRight = 1,
        CursorUp = 2,
        CursorDown = 3,
        CursorLineStart = 4,
        CursorLineEnd = 5,
        CursorTextStart = 6,
        CursorTextEnd = 7,
        CursorVisualLineStart = 10,
        CursorVisualLineEnd = 11,
        CursorWordBackward = 12,
        CursorWordForward = 13,
        CursorParagraphForward = 14,
        CursorParagraphBackward = 15,
        CursorNextWordStart = 16,
        CursorPreviousWordEnd = 17,
        ExtendLeft = 18,
        ExtendRight = 19,
        ExtendUp = 20,
        ExtendDown = 21,
        ExtendTextStart = 22,
        ExtendTextEnd = 23,
        ExpandVisualLineStart = 26,
        ExpandVisualLineEnd = 27,
        ExtendVisualLineStart = 28,
        ExtendVisualLineEnd = 29,
        ExtendWordBackward = 30,
        ExtendWordForward = 31,
        ExtendPreviousWordEnd = 32,
        ExtendNextWordStart = 33,
        ExtendParagraphBackward = 34,
        ExtendParagraphForward = 35,
        DeleteForward = 36,
        DeleteBackward = 37,
        DeleteWordBackward = 38,
        DeleteWordForward = 39,
        Cut = 40,
        Copy = 41,
        Paste = 42,
        SelectAll = 43,
        SelectNone = 44
    }
}
