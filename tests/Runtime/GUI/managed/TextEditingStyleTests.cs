using System;
using System.Reflection;
using VeltoEngine;

// Text editing measured with a style, with the test font (letters 8 pixels
// wide, the space 4, lines 16 high): moves by lines and visual lines, points
// to indices, drags, the cursor's pixel positions and scrolling while drawing.
public static class TextEditingStyleTests
{
    private static TextEditingState Editor(string text, int cursor, int select)
    {
        TextEditingState state = TextEditingStateTests.Editor(text, cursor, select);
        state.style = new GUIStyle();
        state.position = new Rect(0f, 0f, 200f, 100f);
        return state;
    }

    private static void ExpectIndices(TextEditingState state, int cursor, int select, string what)
    {
        TextEditingStateTests.ExpectIndices(state, cursor, select, what);
    }

    // A drop cursor away from the indices, so that clearing it shows.
    private static void PlaceDrop(TextEditingState state, int index)
    {
        typeof(TextEditingState).GetField("m_DropIndex", BindingFlags.NonPublic | BindingFlags.Instance)
            .SetValue(state, index);
    }

    private const string kLines = "ab\ncd\nef";

    public static void LineMovesTable()
    {
        // Operation, start cursor and selection, the indices after it and
        // whether the drop cursor is cleared.
        var cases = new[] {
            new { what = "up from the middle line", op = TextEditOperation.CursorUp, cursor = 4, select = 4, toCursor = 1, toSelect = 1, clears = false },
            new { what = "up takes the larger end", op = TextEditOperation.CursorUp, cursor = 3, select = 7, toCursor = 4, toSelect = 4, clears = false },
            new { what = "up from the first line", op = TextEditOperation.CursorUp, cursor = 1, select = 1, toCursor = 0, toSelect = 0, clears = true },
            new { what = "down from the middle line", op = TextEditOperation.CursorDown, cursor = 4, select = 4, toCursor = 7, toSelect = 7, clears = false },
            new { what = "down takes the smaller end", op = TextEditOperation.CursorDown, cursor = 7, select = 1, toCursor = 4, toSelect = 4, clears = false },
            new { what = "down from the last line", op = TextEditOperation.CursorDown, cursor = 7, select = 7, toCursor = 8, toSelect = 8, clears = true },
            new { what = "extend up", op = TextEditOperation.ExtendUp, cursor = 4, select = 5, toCursor = 1, toSelect = 5, clears = false },
            new { what = "extend down", op = TextEditOperation.ExtendDown, cursor = 4, select = 3, toCursor = 7, toSelect = 3, clears = false },
            new { what = "visual line start", op = TextEditOperation.CursorVisualLineStart, cursor = 5, select = 4, toCursor = 3, toSelect = 3, clears = false },
            new { what = "visual line end", op = TextEditOperation.CursorVisualLineEnd, cursor = 3, select = 4, toCursor = 5, toSelect = 5, clears = false },
            new { what = "extend to visual line start", op = TextEditOperation.ExtendVisualLineStart, cursor = 4, select = 5, toCursor = 3, toSelect = 5, clears = true },
            new { what = "extend to visual line end", op = TextEditOperation.ExtendVisualLineEnd, cursor = 4, select = 3, toCursor = 5, toSelect = 3, clears = true },
            new { what = "expand start, cursor first", op = TextEditOperation.ExpandVisualLineStart, cursor = 4, select = 7, toCursor = 3, toSelect = 7, clears = true },
            new { what = "expand start, cursor last", op = TextEditOperation.ExpandVisualLineStart, cursor = 7, select = 4, toCursor = 3, toSelect = 7, clears = true },
            new { what = "expand end, cursor last", op = TextEditOperation.ExpandVisualLineEnd, cursor = 4, select = 1, toCursor = 5, toSelect = 1, clears = true },
            new { what = "expand end, cursor first", op = TextEditOperation.ExpandVisualLineEnd, cursor = 1, select = 4, toCursor = 5, toSelect = 1, clears = true },
        };
        foreach (var c in cases)
        {
            TextEditingState s = Editor(kLines, c.cursor, c.select);
            PlaceDrop(s, 2);
            Expect.False(s.RunOperation(c.op), c.what + ": the text is unchanged");
            ExpectIndices(s, c.toCursor, c.toSelect, c.what);
            Expect.Equal(c.clears ? -1 : 2, s.dropIndex, c.what + ": drop cursor");
            Expect.Equal(kLines, s.content.text, c.what + ": text");
        }
    }

    public static void VisualLinesFollowTheWordWrap()
    {
        TextEditingState s = Editor("aaaa bbbb", 7, 7);
        s.style.wordWrap = true;
        s.position = new Rect(0f, 0f, 44f, 100f);
        Expect.Equal(5, s.VisualLineStartIndex(7), "the wrapped line starts after the space");
        Expect.Equal(9, s.VisualLineEndIndex(7), "and ends with the text");
        Expect.Equal(0, s.VisualLineStartIndex(2), "the first line");
        s.CursorUp();
        Expect.True(s.cursorIndex < 5, "up goes to the first visual line");
    }

    public static void GraphicalCursorsAreMeasuredAtEveryCall()
    {
        TextEditingState s = Editor(kLines, 4, 7);
        s.position = new Rect(10f, 20f, 200f, 100f);
        s.UpdateGraphicalCursor();
        Expect.Same(new Vector2(18f, 36f), s.graphicalCursorPos, "cursor");
        Expect.Same(new Vector2(18f, 52f), s.graphicalSelectCursorPos, "selection");
        s.cursorIndex = 0;
        s.UpdateGraphicalCursor();
        Expect.Same(new Vector2(10f, 20f), s.graphicalCursorPos, "measured again");
    }

    public static void PointsBecomeIndicesAfterTheScroll()
    {
        TextEditingState s = Editor("abcdef", 5, 5);
        s.PlaceCursorAt(new Vector2(17f, 5f));
        ExpectIndices(s, 2, 2, "nearest boundary");
        s.scrollOffset = new Vector2(8f, 0f);
        s.PlaceCursorAt(new Vector2(17f, 5f));
        ExpectIndices(s, 3, 3, "scrolled by one letter");
        s.scrollOffset = new Vector2(0f, 0f);
        s.PlaceCursorAt(new Vector2(900f, 5f));
        ExpectIndices(s, 6, 6, "past the end");

        s = Editor("abcdef", 1, 5);
        Expect.True(s.PointOverSelection(new Vector2(24f, 5f)), "inside the selection");
        Expect.False(s.PointOverSelection(new Vector2(8f, 5f)), "on its start");
        Expect.False(s.PointOverSelection(new Vector2(40f, 5f)), "on its end");

        s.PlaceDropIndexAt(new Vector2(33f, 5f));
        Expect.Equal(4, s.dropIndex, "drop cursor");
        s.MoveSelectionToDropIndex();
        Expect.Equal(-1, s.dropIndex, "moved and cleared");
    }

    public static void ShiftKeepsTheCursorWhenPlacing()
    {
        TextEditingState s = Editor("abcdef", 5, 5);
        Event saved = Event.currentEvent;
        Event shifted = new Event();
        shifted.storedType = EventType.PointerDown;
        shifted.modifiers = (ModifierBits)1;
        Event.currentEvent = shifted;
        try
        {
            s.PlaceCursorAt(new Vector2(9f, 5f));
        }
        finally
        {
            Event.currentEvent = saved;
        }
        ExpectIndices(s, 5, 1, "the selection grows to the point");
    }

    public static void DragsToPointsStayWithinTheText()
    {
        // The word drag from anchor 0 and the line drag past the end.
        TextEditingState s = Editor("ab cd", 0, 0);
        s.BeginSnappedDrag(true);
        s.dragSnapUnit = DragSnapUnit.Words;
        s.ExtendSelectionTo(new Vector2(30f, 5f));
        ExpectIndices(s, 5, 0, "a word drag from 0");
        s = Editor("ab\ncd", 5, 5);
        s.BeginSnappedDrag(true);
        s.dragSnapUnit = DragSnapUnit.Lines;
        s.ExtendSelectionTo(new Vector2(4f, 5f));
        Expect.True(s.cursorIndex >= 0 && s.cursorIndex <= 5, "line drag cursor within the text");
        Expect.True(s.selectIndex >= 0 && s.selectIndex <= 5, "line drag selection within the text");
        s = Editor("abcdef", 1, 1);
        s.BeginSnappedDrag(false);
        s.ExtendSelectionTo(new Vector2(33f, 5f));
        ExpectIndices(s, 4, 1, "a plain drag moves the cursor");
    }

    private static Rect DrawPass(TextEditingState s, string text)
    {
        s.DrawWithCursor(text);
        return s.position;
    }

    public static void DrawingScrollsTheCursorIntoTheField()
    {
        string longText = new string('a', 20);
        var cases = new[] {
            new { what = "a narrow text", text = "ab", cursor = 2, before = 50f, scrollX = 0f },
            new { what = "the cursor at the end", text = longText, cursor = 20, before = 0f, scrollX = 80f },
            new { what = "the cursor back at the start", text = longText, cursor = 0, before = 80f, scrollX = 0f },
            new { what = "the cursor inside the view", text = longText, cursor = 15, before = 60f, scrollX = 60f },
        };
        foreach (var c in cases)
        {
            TextEditingState s = Editor("kept", c.cursor, c.cursor);
            s.position = new Rect(0f, 0f, 80f, 20f);
            s.scrollOffset = new Vector2(c.before, 30f);
            DrawPass(s, c.text);
            Expect.Same(c.scrollX, s.scrollOffset.x, c.what + ": scroll x");
            Expect.Same(0f, s.scrollOffset.y, c.what + ": one line needs no vertical scroll");
            Expect.Equal("kept", s.content.text, c.what + ": the content's text is kept");
            Expect.Same(new Vector2(0f, 0f), (Vector2)GUITestSupport.GetStyleField(s.style, "m_ContentOffset"),
                        c.what + ": content offset reset");
            Expect.Same(new Vector2(0f, 0f), (Vector2)GUITestSupport.GetStyleField(s.style, "m_ClipOffset"),
                        c.what + ": clip offset reset");
        }
    }

    public static void DrawingScrollsDownToTheCursorLine()
    {
        TextEditingState s = Editor("kept", 8, 8);
        s.position = new Rect(0f, 0f, 200f, 20f);
        DrawPass(s, kLines);
        Expect.Same(28f, s.scrollOffset.y, "the last line's bottom at the field's bottom");
        Expect.Same(new Vector2(16f, 32f), s.graphicalCursorPos, "the cursor measured in the field's own space");
    }

    public static void KeyTableReachesTheStyleOperations()
    {
        TextEditingState s = Editor(kLines, 4, 4);
        Event up = Event.ParseKeyString("up");
        Expect.True(s.ProcessKeyEvent(up), "up is bound");
        ExpectIndices(s, 1, 1, "moved up a line");
    }

    public static void FocusSelectsOrRewinds()
    {
        TextEditingState single = Editor("abc", 1, 1);
        single.OnGainedKeyboardFocus();
        ExpectIndices(single, 0, 3, "a field selects everything");
        TextEditingState area = Editor("abc", 2, 1);
        area.multiline = true;
        area.OnGainedKeyboardFocus();
        ExpectIndices(area, 0, 0, "an area goes to the start");
        area.scrollOffset = new Vector2(3f, 4f);
        area.OnLostKeyboardFocus();
        Expect.Same(new Vector2(0f, 0f), area.scrollOffset, "losing focus unscrolls");
    }
}
