using VeltoEngine;

// Text editing without a style: boundary searches, cursor and selection
// operations, editing, the copy buffer, snapped drags and the key table.
public static class TextEditingStateTests
{
    internal static TextEditingState Editor(string text, int cursor, int select)
    {
        TextEditingState state = new TextEditingState();
        state.content.text = text;
        state.cursorIndex = cursor;
        state.selectIndex = select;
        return state;
    }

    internal static void ExpectIndices(TextEditingState state, int cursor, int select, string what)
    {
        Expect.Equal(cursor, state.cursorIndex, what + ": cursor");
        Expect.Equal(select, state.selectIndex, what + ": selection");
    }

    public static void ANewStateStartsEmpty()
    {
        TextEditingState state = new TextEditingState();
        Expect.Equal("", state.content.text, "empty content");
        Expect.Equal(-1, state.dropIndex, "no drop cursor");
        Expect.Same(new Vector2(0, 0), state.scrollOffset, "not scrolled");
        ExpectIndices(state, 0, 0, "indices");
    }

    public static void BoundarySearchTable()
    {
        // "ab cd": word, space, word.
        TextEditingState s = Editor("ab cd", 0, 0);
        int[,] nextWordStart = { { 0, 3 }, { 2, 3 }, { 3, 5 }, { 5, 5 } };
        for (int i = 0; i < nextWordStart.GetLength(0); ++i)
            Expect.Equal(nextWordStart[i, 1], s.FindNextWordStart(nextWordStart[i, 0]), "next word start from " + nextWordStart[i, 0]);
        // Only spaces (32) are skipped before the class run: other white space stops the search.
        var previousWordEnd = new[] {
            new { text = "ab cd", from = 5, end = 3 },
            new { text = "ab cd", from = 3, end = 0 },
            new { text = "ab cd", from = 0, end = 0 },
            new { text = "ab  cd", from = 4, end = 0 },
            new { text = "ab\tcd", from = 3, end = 2 },
            new { text = "ab \ncd", from = 4, end = 3 },
            new { text = "a.\t  b", from = 5, end = 2 },
        };
        foreach (var c in previousWordEnd)
            Expect.Equal(c.end, Editor(c.text, 0, 0).FindPreviousWordEnd(c.from), "previous word end in '" + c.text + "' from " + c.from);
        Expect.Equal(2, Editor("a\tb", 0, 0).FindNextWordStart(1), "after a tab");
        Expect.Equal(2, Editor("a\nb", 0, 0).FindNextWordStart(1), "after a line feed");
        Expect.Equal(5, Editor("don't go", 0, 0).FindWordBoundaryForward(0), "the apostrophe is part of a word");
        Expect.Equal(6, Editor("don't go", 0, 0).FindWordBoundaryBackward(8), "back to the word's start");
        Expect.Equal(2, s.FindEndOfClass(0, 1), "end of the first word");
        Expect.Equal(3, s.FindEndOfClass(4, -1), "start of the second word");
        Expect.Equal(-1, s.FindEndOfClass(-1, -1), "outside the text: unchanged");
        Expect.True(TextEditingState.ClassifyCharacter('\u00A0') == TextCharacterClass.Space, "no-break space");
        Expect.True(TextEditingState.ClassifyCharacter('_') == TextCharacterClass.Symbol, "underscore");
        Expect.True(TextEditingState.ClassifyCharacter('\u00E9') == TextCharacterClass.Word, "accented letter");
    }

    public static void CursorMovementTable()
    {
        TextEditingState s = Editor("ab cd", 2, 4);
        s.CursorLeft();
        ExpectIndices(s, 2, 2, "left collapses to the start");
        s = Editor("ab cd", 0, 0);
        s.CursorLeft();
        ExpectIndices(s, 0, 0, "left at 0 stays");
        s = Editor("ab cd", 5, 5);
        s.CursorRight();
        ExpectIndices(s, 5, 5, "right at the end stays");
        s = Editor("ab\ncd\nef", 4, 4);
        s.CursorLineStart();
        ExpectIndices(s, 3, 3, "line start");
        s.CursorLineEnd();
        ExpectIndices(s, 5, 5, "line end");
        s.CursorParagraphForward();
        ExpectIndices(s, 8, 8, "paragraph forward to the end");
        s.CursorParagraphBackward();
        ExpectIndices(s, 6, 6, "paragraph backward");
        s.CursorTextStart();
        ExpectIndices(s, 0, 0, "text start");
        s.CursorWordForward();
        ExpectIndices(s, 2, 2, "word forward");
        s.CursorTextEnd();
        s.CursorWordBackward();
        ExpectIndices(s, 6, 6, "word backward");
    }

    public static void SelectionTable()
    {
        TextEditingState s = Editor("", 0, 0);
        s.SelectAll();
        ExpectIndices(s, 0, 0, "select all of nothing");
        s = Editor("hello world", 8, 8);
        s.SelectWordAtCursor();
        ExpectIndices(s, 11, 6, "the word around the cursor");
        Expect.True(s.justSelectedWord, "flag set");
        s.ExtendLeft();
        ExpectIndices(s, 5, 11, "ends swapped, then one left");
        Expect.False(s.justSelectedWord, "flag cleared");
        s = Editor("", 0, 0);
        s.SelectWordAtCursor();
        Expect.False(s.justSelectedWord, "nothing selected in an empty text");
        s = Editor("ab\ncd\nef", 4, 4);
        s.SelectParagraphAtCursor();
        ExpectIndices(s, 6, 3, "the paragraph with its line feed");
    }

    public static void EditingTable()
    {
        TextEditingState s = Editor("ab", 0, 0);
        Expect.False(s.DeleteBackward(), "backspace at 0");
        Expect.Equal("ab", s.content.text, "unchanged");
        s = Editor("ab", 2, 2);
        Expect.False(s.DeleteForward(), "delete at the end");
        Expect.True(s.DeleteBackward(), "backspace");
        Expect.Equal("a", s.content.text, "one fewer");
        ExpectIndices(s, 1, 1, "after backspace");
        s = Editor("ab cd", 5, 5);
        Expect.True(s.DeleteWordBackward(), "word backward");
        Expect.Equal("ab ", s.content.text, "the word went");
        s = Editor("ab cd", 1, 4);
        s.ReplaceSelection("XY");
        Expect.Equal("aXYd", s.content.text, "replaced");
        ExpectIndices(s, 3, 3, "after the insert");
        s.InsertCharacter('!');
        Expect.Equal("aXY!d", s.content.text, "inserted");
        s.StoreBackup();
        s.SelectAll();
        s.DeleteSelection();
        s.RestoreBackup();
        Expect.Equal("aXY!d", s.content.text, "one level of undo");
        ExpectIndices(s, 4, 4, "indices restored");
        s = Editor("ab", 7, 9);
        Expect.Equal("", s.selectedText, "indices past the text are lowered");
        ExpectIndices(s, 2, 2, "and stored");
        s = Editor("ab", -3, 9);
        s.ClampIndices();
        ExpectIndices(s, 0, 2, "clamped");
    }

    public static void CopyCutAndPasteUseTheCopyBuffer()
    {
        GUIUtility.systemCopyBuffer = "";
        TextEditingState s = Editor("secret", 0, 6);
        Expect.False(s.Paste(), "nothing to paste");
        Expect.False(s.CanPaste(), "empty buffer");
        s.isPasswordField = true;
        s.Copy();
        Expect.Equal("", GUIUtility.systemCopyBuffer, "a password is not copied");
        Expect.False(s.Cut(), "nor cut");
        Expect.Equal("secret", s.content.text, "the text stays");
        s.isPasswordField = false;
        Expect.True(s.Cut(), "cut");
        Expect.Equal("secret", GUIUtility.systemCopyBuffer, "copied");
        Expect.Equal("", s.content.text, "removed");
        Expect.True(s.Paste(), "paste");
        Expect.True(s.Paste(), "again");
        Expect.Equal("secretsecret", s.content.text, "pasted twice");
    }

    public static void SnappedDragsStayWithinTheText()
    {
        string[] texts = { "ab cd", "", "ab\ncd", "x" };
        foreach (string text in texts) {
            for (int anchor = 0; anchor <= text.Length; ++anchor) {
                for (int unit = 0; unit < 2; ++unit) {
                    for (int index = -1; index <= text.Length + 1; ++index) {
                        TextEditingState s = Editor(text, anchor, anchor);
                        s.BeginSnappedDrag(true);
                        s.dragSnapUnit = (DragSnapUnit)unit;
                        GUITestSupport.CallPrivate(s, "ExtendSelectionToIndex", index);
                        string what = "'" + text + "' anchor " + anchor + " unit " + unit + " to " + index;
                        Expect.True(s.cursorIndex >= 0 && s.cursorIndex <= text.Length, what + ": cursor in range");
                        Expect.True(s.selectIndex >= 0 && s.selectIndex <= text.Length, what + ": selection in range");
                    }
                }
            }
        }
        TextEditingState words = Editor("ab cd", 0, 0);
        words.BeginSnappedDrag(true);
        words.dragSnapUnit = DragSnapUnit.Words;
        GUITestSupport.CallPrivate(words, "ExtendSelectionToIndex", 4);
        ExpectIndices(words, 5, 0, "a word drag from 0 selects from the start");
        TextEditingState lines = Editor("ab\ncd", 5, 5);
        lines.BeginSnappedDrag(true);
        lines.dragSnapUnit = DragSnapUnit.Lines;
        GUITestSupport.CallPrivate(lines, "ExtendSelectionToIndex", 1);
        ExpectIndices(lines, 0, 2, "a line drag back from the end");
        TextEditingState plain = Editor("ab cd", 1, 1);
        plain.BeginSnappedDrag(false);
        GUITestSupport.CallPrivate(plain, "ExtendSelectionToIndex", 4);
        ExpectIndices(plain, 4, 1, "without snapping only the cursor moves");
    }

    public static void MovingTheSelectionToTheDropIndex()
    {
        TextEditingState s = Editor("abcdef", 0, 2);
        s.MoveSelectionToDropIndex();
        Expect.Equal("abcdef", s.content.text, "no drop index: nothing");
    }

    public static void TheKeyTableRunsOperations()
    {
        TextEditingState s = Editor("ab cd", 5, 5);
        Event e = Event.ParseKeyString("left");
        Expect.True(s.ProcessKeyEvent(e), "left is bound");
        ExpectIndices(s, 4, 4, "moved left");
        e.modifiers = e.modifiers | (ModifierBits)32;
        Expect.True(s.ProcessKeyEvent(e), "found whatever the bit of value 32");
        Expect.Equal((int)(ModifierBits.FunctionKey | (ModifierBits)32), (int)e.modifiers, "modifiers handed back");
        Expect.True(s.ProcessKeyEvent(Event.ParseKeyString("backspace")), "backspace");
        Expect.Equal("abcd", s.content.text, "the space before the cursor went");
        Expect.False(s.ProcessKeyEvent(Event.ParseKeyString("f5")), "f5 is not bound");
        Expect.True(s.ProcessKeyEvent(Event.ParseKeyString("^a")), "select all");
        ExpectIndices(s, 0, 4, "everything selected");
        Expect.False(s.RunOperation((TextEditOperation)8), "value 8 does nothing");
        Expect.True(s.RunOperation(TextEditOperation.DeleteForward), "delete answers the change");
        Expect.False(s.RunOperation(TextEditOperation.SelectAll), "others answer false");
    }

    public static void FocusChanges()
    {
        TextEditingState s = Editor("abc", 1, 1);
        s.OnGainedKeyboardFocus();
        ExpectIndices(s, 0, 3, "a single line selects everything");
        s.multiline = true;
        s.OnGainedKeyboardFocus();
        ExpectIndices(s, 0, 0, "several lines start at 0");
        s.scrollOffset = new Vector2(3, 4);
        s.OnLostKeyboardFocus();
        Expect.Same(new Vector2(0, 0), s.scrollOffset, "scroll reset");
    }
}
