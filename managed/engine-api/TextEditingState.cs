using System.Collections.Generic;

namespace VeltoEngine
{
    // The editing model behind a text field: the edited text (in a content),
    // a cursor index and a selection index (in either order; the selection
    // lies between them), word and line selection by mouse drags, a drop
    // cursor for moving selected text, one level of undo, cut, copy and paste
    // through the process-wide copy buffer, and a table from keyboard events
    // to editing operations. Indices count UTF-16 code units, 0..length. One
    // object per text field control, kept under its control ID. Moves by
    // lines, visual line ends, points and drawing measure with the style in
    // the field's rectangle; the rest needs no style.
    public class TextEditingState : IKeyboardFocusListener
    {
        public object onScreenKeyboard;
        public GUIContent content = new GUIContent();
        // Measures and draws the text; the field sets it every pass.
        public GUIStyle style = GUIStyle.GetEmptyStyle();
        public string backupText;
        public int cursorIndex;
        public int selectIndex;
        public int controlID;
        public Rect position;
        public bool multiline;
        public bool isPasswordField;
        public Vector2 scrollOffset = new Vector2(0, 0);
        public Vector2 graphicalCursorPos;
        public Vector2 graphicalSelectCursorPos;
        private bool m_DragSnaps;
        private int m_DragAnchorIndex;
        private DragSnapUnit m_DragSnapUnit;
        private bool m_JustSelectedWord;
        private int m_DropIndex = -1;
        private int m_BackupCursorIndex;
        private int m_BackupSelectIndex;

        private static Dictionary<Event, TextEditOperation> s_KeyTable;

        private const char kLineFeed = '\n';

        public TextEditingState()
        {
        }

        private string text
        {
            get { return content.text ?? ""; }
            set { content.text = value; }
        }

        private int Length
        {
            get { return text.Length; }
        }

        public int dropIndex
        {
            get { return m_DropIndex; }
        }

        public bool justSelectedWord
        {
            get { return m_JustSelectedWord; }
        }

        public DragSnapUnit dragSnapUnit
        {
            set { m_DragSnapUnit = value; }
        }

        public bool hasSelection
        {
            get { return cursorIndex != selectIndex; }
        }

        public string selectedText
        {
            get
            {
                LowerIndicesToLength();
                if (cursorIndex == selectIndex)
                    return "";
                return text.Substring(Smaller, Larger - Smaller);
            }
        }

        private int Smaller
        {
            get { return cursorIndex < selectIndex ? cursorIndex : selectIndex; }
        }

        private int Larger
        {
            get { return cursorIndex > selectIndex ? cursorIndex : selectIndex; }
        }

        private void SetBoth(int index)
        {
            cursorIndex = selectIndex = index;
        }

        private void ClearDropIndex()
        {
            m_DropIndex = -1;
        }

        private void LowerIndicesToLength()
        {
            int length = Length;
            if (cursorIndex > length)
                cursorIndex = length;
            if (selectIndex > length)
                selectIndex = length;
        }

        private static int Clamp(int value, int low, int high)
        {
            return value < low ? low : value > high ? high : value;
        }

        // The first line feed at or after start, or -1.
        private int NextLineFeed(int start)
        {
            if (start < 0)
                start = 0;
            if (start >= Length)
                return -1;
            return text.IndexOf(kLineFeed, start);
        }

        // The last line feed at or before start, or -1. A start past the
        // text scans from its last character.
        private int PreviousLineFeed(int start)
        {
            if (start >= Length)
                start = Length - 1;
            if (start < 0)
                return -1;
            return text.LastIndexOf(kLineFeed, start);
        }

        // ---- Character classes and boundaries ----

        public static bool IsWordCharacter(char c)
        {
            // Letters (Lu, Ll, Lt, Lm, Lo) and decimal digits (Nd).
            return char.IsLetterOrDigit(c) || c == '\'';
        }

        public static TextCharacterClass ClassifyCharacter(char c)
        {
            if (char.IsWhiteSpace(c))
                return TextCharacterClass.Space;
            return IsWordCharacter(c) ? TextCharacterClass.Word : TextCharacterClass.Symbol;
        }

        public int FindWordBoundaryForward(int p)
        {
            string t = text;
            int length = t.Length;
            while (p < length && !IsWordCharacter(t[p]))
                ++p;
            while (p < length && IsWordCharacter(t[p]))
                ++p;
            return p;
        }

        public int FindWordBoundaryBackward(int p)
        {
            string t = text;
            --p;
            while (p > 0 && p < t.Length && !IsWordCharacter(t[p]))
                --p;
            while (p >= 0 && p < t.Length && IsWordCharacter(t[p]))
                --p;
            return p + 1;
        }

        public int FindNextWordStart(int p)
        {
            string t = text;
            int length = t.Length;
            if (p >= length)
                return p;
            char c = t[p];
            TextCharacterClass kind = ClassifyCharacter(c);
            if (kind != TextCharacterClass.Space) {
                ++p;
                while (p < length && ClassifyCharacter(t[p]) == kind)
                    ++p;
            } else if (c == '\t' || c == kLineFeed) {
                return p + 1;
            }
            if (p == length)
                return p;
            if (t[p] == ' ') {
                while (p < length && char.IsWhiteSpace(t[p]))
                    ++p;
            }
            return p;
        }

        public int FindPreviousWordEnd(int p)
        {
            string t = text;
            if (p <= 0)
                return 0;
            if (p > t.Length)
                p = t.Length;
            --p;
            while (p > 0 && t[p] == ' ')
                --p;
            TextCharacterClass kind = ClassifyCharacter(t[p]);
            if (kind != TextCharacterClass.Space) {
                while (p > 0 && ClassifyCharacter(t[p - 1]) == kind)
                    --p;
            }
            return p;
        }

        public int FindEndOfClass(int p, int direction)
        {
            string t = text;
            int length = t.Length;
            if (p >= length || p < 0)
                return p;
            TextCharacterClass kind = ClassifyCharacter(t[p]);
            while (true) {
                p += direction;
                if (p < 0)
                    return 0;
                if (p >= length)
                    return length;
                if (ClassifyCharacter(t[p]) != kind)
                    return direction == 1 ? p : p + 1;
            }
        }

        // ---- Cursor movements ----

        public void CursorLeft()
        {
            if (!hasSelection) {
                cursorIndex = cursorIndex - 1 < 0 ? 0 : cursorIndex - 1;
                selectIndex = cursorIndex;
            } else {
                SetBoth(Smaller);
            }
            ClearDropIndex();
        }

        public void CursorRight()
        {
            ClearDropIndex();
            if (!hasSelection) {
                ++cursorIndex;
                ClampIndices();
                selectIndex = cursorIndex;
            } else {
                SetBoth(Larger);
            }
        }

        public void CursorLineStart()
        {
            int p = Smaller;
            int found = p - 1 >= 0 ? PreviousLineFeed(p - 1) : -1;
            SetBoth(found + 1);
        }

        public void CursorLineEnd()
        {
            int found = NextLineFeed(Larger);
            SetBoth(found >= 0 ? found : Length);
        }

        public void CursorTextStart()
        {
            SetBoth(0);
        }

        public void CursorTextEnd()
        {
            SetBoth(Length);
        }

        public void CursorParagraphForward()
        {
            cursorIndex = Larger;
            if (cursorIndex < Length) {
                int found = NextLineFeed(cursorIndex + 1);
                SetBoth(found >= 0 ? found : Length);
            }
        }

        public void CursorParagraphBackward()
        {
            cursorIndex = Smaller;
            if (cursorIndex > 1)
                SetBoth(PreviousLineFeed(cursorIndex - 2) + 1);
            else
                SetBoth(0);
        }

        public void CursorWordBackward()
        {
            cursorIndex = Smaller;
            SetBoth(FindWordBoundaryBackward(cursorIndex));
        }

        public void CursorWordForward()
        {
            cursorIndex = Larger;
            SetBoth(FindWordBoundaryForward(cursorIndex));
            ClearDropIndex();
        }

        public void CursorNextWordStart()
        {
            ClearDropIndex();
            if (hasSelection)
                CursorRight();
            else
                SetBoth(FindNextWordStart(cursorIndex));
        }

        public void CursorPreviousWordEnd()
        {
            ClearDropIndex();
            if (hasSelection)
                CursorLeft();
            else
                SetBoth(FindPreviousWordEnd(cursorIndex));
        }

        public void CursorUp()
        {
            SetBoth(Larger);
            UpdateGraphicalCursor();
            graphicalCursorPos.y -= 1f;
            SetBoth(StringIndexAt(graphicalCursorPos));
            if (cursorIndex <= 0)
                ClearDropIndex();
        }

        public void CursorDown()
        {
            SetBoth(Smaller);
            UpdateGraphicalCursor();
            graphicalCursorPos.y += style.lineHeight + 5f;
            SetBoth(StringIndexAt(graphicalCursorPos));
            if (cursorIndex == Length)
                ClearDropIndex();
        }

        public void CursorVisualLineStart()
        {
            SetBoth(VisualLineStartIndex(Smaller));
        }

        public void CursorVisualLineEnd()
        {
            SetBoth(VisualLineEndIndex(Larger));
        }

        // ---- Selection changes ----

        public void ExtendLeft()
        {
            if (m_JustSelectedWord && cursorIndex > selectIndex)
                SwapIndices();
            m_JustSelectedWord = false;
            cursorIndex = cursorIndex - 1 < 0 ? 0 : cursorIndex - 1;
        }

        public void ExtendRight()
        {
            if (m_JustSelectedWord && cursorIndex < selectIndex)
                SwapIndices();
            m_JustSelectedWord = false;
            cursorIndex = cursorIndex + 1 > Length ? Length : cursorIndex + 1;
        }

        private void SwapIndices()
        {
            int t = cursorIndex;
            cursorIndex = selectIndex;
            selectIndex = t;
        }

        public void ExtendUp()
        {
            UpdateGraphicalCursor();
            graphicalCursorPos.y -= 1f;
            cursorIndex = StringIndexAt(graphicalCursorPos);
        }

        public void ExtendDown()
        {
            UpdateGraphicalCursor();
            graphicalCursorPos.y += style.lineHeight + 5f;
            cursorIndex = StringIndexAt(graphicalCursorPos);
        }

        // The selection grows to the visual line start of its first end.
        public void ExpandVisualLineStart()
        {
            ClearDropIndex();
            if (cursorIndex < selectIndex) {
                cursorIndex = VisualLineStartIndex(cursorIndex);
            } else {
                int t = cursorIndex;
                cursorIndex = VisualLineStartIndex(selectIndex);
                selectIndex = t;
            }
        }

        // The selection grows to the visual line end of its last end.
        public void ExpandVisualLineEnd()
        {
            ClearDropIndex();
            if (cursorIndex > selectIndex) {
                cursorIndex = VisualLineEndIndex(cursorIndex);
            } else {
                int t = cursorIndex;
                cursorIndex = VisualLineEndIndex(selectIndex);
                selectIndex = t;
            }
        }

        public void ExtendVisualLineStart()
        {
            ClearDropIndex();
            cursorIndex = VisualLineStartIndex(cursorIndex);
        }

        public void ExtendVisualLineEnd()
        {
            ClearDropIndex();
            cursorIndex = VisualLineEndIndex(cursorIndex);
        }

        public void ExtendTextStart()
        {
            cursorIndex = 0;
        }

        public void ExtendTextEnd()
        {
            cursorIndex = Length;
        }

        public void ExtendWordBackward()
        {
            ClearDropIndex();
            int s = selectIndex;
            if (cursorIndex > selectIndex) {
                selectIndex = cursorIndex;
                CursorWordBackward();
                selectIndex = s;
                cursorIndex = Larger;
            } else {
                selectIndex = cursorIndex;
                CursorWordBackward();
                selectIndex = s;
            }
        }

        public void ExtendWordForward()
        {
            ClearDropIndex();
            int s = selectIndex;
            if (cursorIndex < selectIndex) {
                selectIndex = cursorIndex;
                CursorWordForward();
                selectIndex = s;
                cursorIndex = Smaller;
            } else {
                selectIndex = cursorIndex;
                CursorWordForward();
                selectIndex = s;
            }
        }

        public void ExtendPreviousWordEnd()
        {
            ClearDropIndex();
            cursorIndex = FindPreviousWordEnd(cursorIndex);
        }

        public void ExtendNextWordStart()
        {
            ClearDropIndex();
            cursorIndex = FindNextWordStart(cursorIndex);
        }

        public void ExtendParagraphBackward()
        {
            ClearDropIndex();
            bool ahead = cursorIndex > selectIndex;
            if (cursorIndex > 1) {
                cursorIndex = PreviousLineFeed(cursorIndex - 2) + 1;
                if (ahead && cursorIndex < selectIndex)
                    cursorIndex = selectIndex;
            } else {
                SetBoth(0);
            }
        }

        public void ExtendParagraphForward()
        {
            ClearDropIndex();
            bool behind = cursorIndex < selectIndex;
            if (cursorIndex < Length) {
                int found = NextLineFeed(cursorIndex + 1);
                cursorIndex = found >= 0 ? found : Length;
                if (behind && cursorIndex > selectIndex)
                    cursorIndex = selectIndex;
            }
        }

        public void SelectAll()
        {
            cursorIndex = 0;
            selectIndex = Length;
            ClearDropIndex();
        }

        public void SelectNone()
        {
            selectIndex = cursorIndex;
            ClearDropIndex();
        }

        // ---- Measuring with the style ----

        // The string index under a point of the field's rectangle.
        private int StringIndexAt(Vector2 point)
        {
            return style.GetCursorStringIndex(position, content, point);
        }

        private Vector2 PixelPositionOf(int index)
        {
            return style.GetCursorPixelPosition(position, content, index);
        }

        public int VisualLineStartIndex(int index)
        {
            Vector2 at = PixelPositionOf(index);
            at.x = 0f;
            return StringIndexAt(at);
        }

        public int VisualLineEndIndex(int index)
        {
            Vector2 at = PixelPositionOf(index);
            at.x += 5000f;
            return StringIndexAt(at);
        }

        // Both pixel positions are measured again at every call.
        public void UpdateGraphicalCursor()
        {
            graphicalCursorPos = PixelPositionOf(cursorIndex);
            graphicalSelectCursorPos = PixelPositionOf(selectIndex);
        }

        // ---- Mouse selection ----

        // Points are field-relative pixels; the scroll offset is added first.
        public void PlaceCursorAt(Vector2 point)
        {
            selectIndex = StringIndexAt(point + scrollOffset);
            Event evt = Event.currentEvent;
            bool shift = evt != null && ((int)evt.modifiers & 1) != 0;
            if (!shift)
                cursorIndex = selectIndex;
            ClampIndices();
        }

        public void PlaceDropIndexAt(Vector2 point)
        {
            m_DropIndex = StringIndexAt(point + scrollOffset);
            ClampIndices();
        }

        // True strictly inside the selection.
        public bool PointOverSelection(Vector2 point)
        {
            int index = StringIndexAt(point + scrollOffset);
            return Smaller < index && index < Larger;
        }

        public void ExtendSelectionTo(Vector2 point)
        {
            ExtendSelectionToIndex(StringIndexAt(point + scrollOffset));
        }

        public void BeginSnappedDrag(bool snap)
        {
            m_DragSnaps = snap;
            m_DragAnchorIndex = cursorIndex;
        }

        // The drag selection for the string index under the mouse: the plain
        // cursor, or whole words or lines from the drag's anchor. Both ends
        // stay within the text, also for a drag from its first or last index.
        internal void ExtendSelectionToIndex(int index)
        {
            int length = Length;
            if (!m_DragSnaps) {
                cursorIndex = index;
                return;
            }
            int anchor = m_DragAnchorIndex;
            if (m_DragSnapUnit == DragSnapUnit.Words) {
                if (index < anchor) {
                    cursorIndex = FindEndOfClass(index, -1);
                    selectIndex = FindEndOfClass(anchor, 1);
                } else {
                    if (index >= length)
                        index = length - 1;
                    cursorIndex = FindEndOfClass(index, 1);
                    selectIndex = FindEndOfClass(anchor - 1, -1);
                }
            } else if (index < anchor) {
                cursorIndex = index > 1 ? PreviousLineFeed(index - 2) + 1 : 0;
                selectIndex = PreviousLineFeed(anchor);
            } else {
                if (index < length) {
                    cursorIndex = NextLineFeed(index + 1) + 1;
                    if (cursorIndex <= 0)
                        cursorIndex = length;
                } else {
                    cursorIndex = length;
                }
                selectIndex = anchor > 1 ? PreviousLineFeed(anchor - 2) + 1 : 0;
            }
            cursorIndex = Clamp(cursorIndex, 0, length);
            selectIndex = Clamp(selectIndex, 0, length);
        }

        public void SelectWordAtCursor()
        {
            ClearDropIndex();
            selectIndex = cursorIndex;
            int length = Length;
            if (length == 0)
                return;
            if (cursorIndex >= length)
                cursorIndex = length - 1;
            if (selectIndex >= length)
                selectIndex = selectIndex - 1;
            if (cursorIndex >= selectIndex) {
                cursorIndex = FindEndOfClass(cursorIndex, 1);
                selectIndex = FindEndOfClass(selectIndex, -1);
            } else {
                cursorIndex = FindEndOfClass(cursorIndex, -1);
                selectIndex = FindEndOfClass(selectIndex, 1);
            }
            m_JustSelectedWord = true;
        }

        public void SelectParagraphAtCursor()
        {
            ClearDropIndex();
            if (cursorIndex < Length) {
                int found = NextLineFeed(cursorIndex);
                cursorIndex = found >= 0 ? found + 1 : Length;
            }
            if (selectIndex != 0)
                selectIndex = PreviousLineFeed(selectIndex - 1) + 1;
        }

        public void MoveSelectionToDropIndex()
        {
            if (m_DropIndex == -1)
                return;
            int p = m_DropIndex;
            string s = selectedText;
            text = text.Insert(p, s);
            if (p < cursorIndex) {
                cursorIndex += s.Length;
                selectIndex += s.Length;
            }
            DeleteSelection();
            SetBoth(p);
            ClearDropIndex();
        }

        // ---- Editing ----

        public bool DeleteSelection()
        {
            LowerIndicesToLength();
            if (cursorIndex == selectIndex)
                return false;
            int start = Smaller;
            text = text.Remove(start, Larger - start);
            SetBoth(start);
            ClearDropIndex();
            return true;
        }

        public void ReplaceSelection(string replacement)
        {
            DeleteSelection();
            if (replacement == null)
                replacement = "";
            text = text.Insert(cursorIndex, replacement);
            SetBoth(cursorIndex + replacement.Length);
            ClearDropIndex();
        }

        public void InsertCharacter(char c)
        {
            ReplaceSelection(c.ToString());
        }

        public bool DeleteForward()
        {
            if (hasSelection) {
                DeleteSelection();
                return true;
            }
            if (cursorIndex < Length) {
                text = text.Remove(cursorIndex, 1);
                return true;
            }
            return false;
        }

        public bool DeleteBackward()
        {
            if (hasSelection) {
                DeleteSelection();
                return true;
            }
            if (cursorIndex > 0) {
                text = text.Remove(cursorIndex - 1, 1);
                SetBoth(cursorIndex - 1);
                ClearDropIndex();
                return true;
            }
            return false;
        }

        public bool DeleteWordBackward()
        {
            if (hasSelection) {
                DeleteSelection();
                return true;
            }
            int p = FindPreviousWordEnd(cursorIndex);
            if (p != cursorIndex) {
                text = text.Remove(p, cursorIndex - p);
                SetBoth(p);
                return true;
            }
            return false;
        }

        public bool DeleteWordForward()
        {
            if (hasSelection) {
                DeleteSelection();
                return true;
            }
            int p = FindNextWordStart(cursorIndex);
            if (cursorIndex < Length) {
                text = text.Remove(cursorIndex, p - cursorIndex);
                return true;
            }
            return false;
        }

        public void Copy()
        {
            if (hasSelection && !isPasswordField)
                GUIUtility.systemCopyBuffer = text.Substring(Smaller, Larger - Smaller);
        }

        public bool Cut()
        {
            if (isPasswordField)
                return false;
            Copy();
            return DeleteSelection();
        }

        public bool Paste()
        {
            string s = GUIUtility.systemCopyBuffer;
            if (s != null && s.Length != 0) {
                ReplaceSelection(s);
                return true;
            }
            return false;
        }

        public bool CanPaste()
        {
            string s = GUIUtility.systemCopyBuffer;
            return s != null && s.Length != 0;
        }

        public void StoreBackup()
        {
            backupText = text;
            m_BackupCursorIndex = cursorIndex;
            m_BackupSelectIndex = selectIndex;
        }

        public void RestoreBackup()
        {
            text = backupText;
            cursorIndex = m_BackupCursorIndex;
            selectIndex = m_BackupSelectIndex;
        }

        public void ClampIndices()
        {
            int length = Length;
            cursorIndex = Clamp(cursorIndex, 0, length);
            selectIndex = Clamp(selectIndex, 0, length);
            if (m_DropIndex > length)
                m_DropIndex = length;
        }

        public void ClearCursorCache()
        {
            ClearDropIndex();
        }

        // ---- Drawing ----

        // Draws the text with the selection (or the input method's
        // composition in its place), scrolled so that the cursor stays inside
        // the padded area, and the drop cursor; the content's text is left as
        // it was before the call.
        public void DrawWithCursor(string shownText)
        {
            string saved = content.text;
            string composition = Input.compositionString;
            if (!string.IsNullOrEmpty(composition))
                content.text = shownText.Substring(0, cursorIndex) + composition + shownText.Substring(selectIndex);
            else
                content.text = shownText;
            graphicalCursorPos = style.GetCursorPixelPosition(new Rect(0f, 0f, position.width, position.height),
                content, cursorIndex);
            float lineHeight = style.lineHeight;
            Input.compositionCursorPos = graphicalCursorPos + new Vector2(position.x, position.y + lineHeight);
            ScrollToCursor(lineHeight);
            style.contentOffset = -scrollOffset;
            style.clipOffset = scrollOffset;
            if (!string.IsNullOrEmpty(composition))
                style.DrawWithTextSelection(position, content, controlID, cursorIndex,
                    cursorIndex + composition.Length, true);
            else
                style.DrawWithTextSelection(position, content, controlID, cursorIndex, selectIndex);
            if (m_DropIndex != -1)
                style.DrawCursor(position, content, controlID, m_DropIndex);
            style.contentOffset = new Vector2(0f, 0f);
            style.clipOffset = new Vector2(0f, 0f);
            content.text = saved;
        }

        // Scrolls the least that shows the cursor inside the padded area; a
        // text that fits is not scrolled in that direction.
        private void ScrollToCursor(float lineHeight)
        {
            EdgeOffsets padding = style.padding;
            Rect inner = padding.Remove(position);
            Vector2 size = style.CalcSize(content);
            Vector2 cursor = graphicalCursorPos;
            if (size.x < inner.width) {
                scrollOffset.x = 0f;
            } else {
                if (scrollOffset.x + inner.width < cursor.x + 1f)
                    scrollOffset.x = cursor.x - inner.width;
                if (cursor.x < scrollOffset.x + padding.left)
                    scrollOffset.x = cursor.x - padding.left;
            }
            if (size.y < inner.height) {
                scrollOffset.y = 0f;
            } else {
                if (scrollOffset.y + inner.height + padding.top < cursor.y + lineHeight)
                    scrollOffset.y = cursor.y - inner.height - padding.top + lineHeight;
                if (cursor.y < scrollOffset.y + padding.top)
                    scrollOffset.y = cursor.y - padding.top;
            }
            if (scrollOffset.y > 0f && size.y - scrollOffset.y < inner.height)
                scrollOffset.y = size.y - inner.height - padding.top - padding.bottom;
            if (scrollOffset.y < 0f)
                scrollOffset.y = 0f;
        }

        // ---- Keyboard focus ----

        public void OnGainedKeyboardFocus()
        {
            if (multiline)
                SetBoth(0);
            else
                SelectAll();
        }

        public void OnLostKeyboardFocus()
        {
            scrollOffset = new Vector2(0, 0);
        }

        // ---- Keyboard ----

        public bool ProcessKeyEvent(Event e)
        {
            BuildKeyTable();
            ModifierBits m = e.modifiers;
            e.modifiers = (ModifierBits)((int)m & ~32);
            TextEditOperation op;
            bool found = s_KeyTable.TryGetValue(e, out op);
            e.modifiers = m;
            if (found)
                RunOperation(op);
            return found;
        }

        // Performs an operation; true when it changed the text.
        public bool RunOperation(TextEditOperation op)
        {
            switch (op) {
            case TextEditOperation.CursorLeft: CursorLeft(); break;
            case TextEditOperation.CursorRight: CursorRight(); break;
            case TextEditOperation.CursorUp: CursorUp(); break;
            case TextEditOperation.CursorDown: CursorDown(); break;
            case TextEditOperation.CursorVisualLineStart: CursorVisualLineStart(); break;
            case TextEditOperation.CursorVisualLineEnd: CursorVisualLineEnd(); break;
            case TextEditOperation.ExtendUp: ExtendUp(); break;
            case TextEditOperation.ExtendDown: ExtendDown(); break;
            case TextEditOperation.ExpandVisualLineStart: ExpandVisualLineStart(); break;
            case TextEditOperation.ExpandVisualLineEnd: ExpandVisualLineEnd(); break;
            case TextEditOperation.ExtendVisualLineStart: ExtendVisualLineStart(); break;
            case TextEditOperation.ExtendVisualLineEnd: ExtendVisualLineEnd(); break;
            case TextEditOperation.CursorLineStart: CursorLineStart(); break;
            case TextEditOperation.CursorLineEnd: CursorLineEnd(); break;
            case TextEditOperation.CursorTextStart: CursorTextStart(); break;
            case TextEditOperation.CursorTextEnd: CursorTextEnd(); break;
            case TextEditOperation.CursorWordBackward: CursorWordBackward(); break;
            case TextEditOperation.CursorWordForward: CursorWordForward(); break;
            case TextEditOperation.CursorParagraphForward: CursorParagraphForward(); break;
            case TextEditOperation.CursorParagraphBackward: CursorParagraphBackward(); break;
            case TextEditOperation.CursorNextWordStart: CursorNextWordStart(); break;
            case TextEditOperation.CursorPreviousWordEnd: CursorPreviousWordEnd(); break;
            case TextEditOperation.ExtendLeft: ExtendLeft(); break;
            case TextEditOperation.ExtendRight: ExtendRight(); break;
            case TextEditOperation.ExtendTextStart: ExtendTextStart(); break;
            case TextEditOperation.ExtendTextEnd: ExtendTextEnd(); break;
            case TextEditOperation.ExtendWordBackward: ExtendWordBackward(); break;
            case TextEditOperation.ExtendWordForward: ExtendWordForward(); break;
            case TextEditOperation.ExtendPreviousWordEnd: ExtendPreviousWordEnd(); break;
            case TextEditOperation.ExtendNextWordStart: ExtendNextWordStart(); break;
            case TextEditOperation.ExtendParagraphBackward: ExtendParagraphBackward(); break;
            case TextEditOperation.ExtendParagraphForward: ExtendParagraphForward(); break;
            case TextEditOperation.DeleteForward: return DeleteForward();
            case TextEditOperation.DeleteBackward: return DeleteBackward();
            case TextEditOperation.DeleteWordBackward: return DeleteWordBackward();
            case TextEditOperation.DeleteWordForward: return DeleteWordForward();
            case TextEditOperation.Cut: return Cut();
            case TextEditOperation.Copy: Copy(); break;
            case TextEditOperation.Paste: return Paste();
            case TextEditOperation.SelectAll: SelectAll(); break;
            case TextEditOperation.SelectNone: SelectNone(); break;
            default:
                Debug.Log("Unimplemented text edit operation: " + op);
                break;
            }
            return false;
        }

        public static void BindKey(string key, TextEditOperation op)
        {
            s_KeyTable[Event.ParseKeyString(key)] = op;
        }

        public static void BuildKeyTable()
        {
            if (s_KeyTable != null)
                return;
            s_KeyTable = new Dictionary<Event, TextEditOperation>();
            BindKey("left", TextEditOperation.CursorLeft);
            BindKey("right", TextEditOperation.CursorRight);
            BindKey("up", TextEditOperation.CursorUp);
            BindKey("down", TextEditOperation.CursorDown);
            BindKey("#left", TextEditOperation.ExtendLeft);
            BindKey("#right", TextEditOperation.ExtendRight);
            BindKey("#up", TextEditOperation.ExtendUp);
            BindKey("#down", TextEditOperation.ExtendDown);
            BindKey("delete", TextEditOperation.DeleteForward);
            BindKey("backspace", TextEditOperation.DeleteBackward);
            BindKey("#backspace", TextEditOperation.DeleteBackward);
            int platform = (int)Application.platform;
            if (platform == 2 || platform == 5 || platform == 7)
                BindSecondGroup();
            else
                BindFirstGroup();
        }

        private static void BindFirstGroup()
        {
            BindKey("&left", TextEditOperation.CursorVisualLineStart);
            BindKey("&right", TextEditOperation.CursorVisualLineEnd);
            BindKey("^left", TextEditOperation.CursorWordBackward);
            BindKey("^right", TextEditOperation.CursorWordForward);
            BindKey("^up", TextEditOperation.CursorParagraphBackward);
            BindKey("^down", TextEditOperation.CursorParagraphForward);
            BindKey("%left", TextEditOperation.CursorVisualLineStart);
            BindKey("%right", TextEditOperation.CursorVisualLineEnd);
            BindKey("^home", TextEditOperation.CursorTextStart);
            BindKey("^end", TextEditOperation.CursorTextEnd);
            BindKey("#^home", TextEditOperation.ExtendTextStart);
            BindKey("#^end", TextEditOperation.ExtendTextEnd);
            BindKey("#home", TextEditOperation.ExpandVisualLineStart);
            BindKey("#end", TextEditOperation.ExpandVisualLineEnd);
            BindKey("#^up", TextEditOperation.ExtendParagraphBackward);
            BindKey("#^down", TextEditOperation.ExtendParagraphForward);
            BindKey("#^left", TextEditOperation.ExtendWordBackward);
            BindKey("#^right", TextEditOperation.ExtendWordForward);
            BindKey("#%up", TextEditOperation.ExtendParagraphBackward);
            BindKey("#%down", TextEditOperation.ExtendParagraphForward);
            BindKey("#%left", TextEditOperation.ExpandVisualLineStart);
            BindKey("#%right", TextEditOperation.ExpandVisualLineEnd);
            BindKey("#%home", TextEditOperation.ExtendTextStart);
            BindKey("#%end", TextEditOperation.ExtendTextEnd);
            BindKey("^a", TextEditOperation.SelectAll);
            BindKey("^x", TextEditOperation.Cut);
            BindKey("^c", TextEditOperation.Copy);
            BindKey("^v", TextEditOperation.Paste);
            BindKey("^d", TextEditOperation.DeleteForward);
            BindKey("^h", TextEditOperation.DeleteBackward);
            BindKey("^b", TextEditOperation.CursorLeft);
            BindKey("^f", TextEditOperation.CursorRight);
            BindKey("%a", TextEditOperation.CursorLineStart);
            BindKey("%e", TextEditOperation.CursorLineEnd);
            BindKey("^delete", TextEditOperation.DeleteWordForward);
            BindKey("^backspace", TextEditOperation.DeleteWordBackward);
        }

        private static void BindSecondGroup()
        {
            BindKey("home", TextEditOperation.CursorVisualLineStart);
            BindKey("end", TextEditOperation.CursorVisualLineEnd);
            BindKey("%left", TextEditOperation.CursorWordBackward);
            BindKey("%right", TextEditOperation.CursorWordForward);
            BindKey("^home", TextEditOperation.CursorParagraphBackward);
            BindKey("^end", TextEditOperation.CursorParagraphForward);
            BindKey("&left", TextEditOperation.CursorPreviousWordEnd);
            BindKey("&right", TextEditOperation.CursorNextWordStart);
            BindKey("%up", TextEditOperation.CursorParagraphBackward);
            BindKey("%down", TextEditOperation.CursorParagraphForward);
            BindKey("#home", TextEditOperation.ExtendPreviousWordEnd);
            BindKey("#end", TextEditOperation.ExtendNextWordStart);
            BindKey("#^up", TextEditOperation.ExtendParagraphBackward);
            BindKey("#^down", TextEditOperation.ExtendParagraphForward);
            BindKey("#^home", TextEditOperation.ExtendVisualLineStart);
            BindKey("#^end", TextEditOperation.ExtendVisualLineEnd);
            BindKey("&delete", TextEditOperation.DeleteWordForward);
            BindKey("&backspace", TextEditOperation.DeleteWordBackward);
            BindKey("%a", TextEditOperation.SelectAll);
            BindKey("%x", TextEditOperation.Cut);
            BindKey("%c", TextEditOperation.Copy);
            BindKey("%v", TextEditOperation.Paste);
            BindKey("#delete", TextEditOperation.Cut);
            BindKey("^insert", TextEditOperation.Copy);
            BindKey("#insert", TextEditOperation.Paste);
        }
    }
}
