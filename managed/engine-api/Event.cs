using System;
using System.Collections.Generic;
using System.Globalization;
using System.Runtime.InteropServices;

namespace VeltoEngine
{
    // One immediate-mode GUI event. Its fields are the engine's native event
    // record, in the same order and widths (checked when the assembly loads),
    // so the engine copies a record in as one block. Positions are GUI pixels,
    // origin top left, y down.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Event
    {
#pragma warning disable 169, 649 // button, pressure, click count and command name are filled by the engine
        private EventType m_Type;
        private Vector2 m_MousePosition;
        private Vector2 m_Delta;
        private int m_Button;
        private int m_Modifiers;
        private float m_Pressure;
        private int m_ClickCount;
        private char m_Character;
        private short m_KeyCode;
        private IntPtr m_CommandName;
#pragma warning restore 169, 649

        private static Event s_Current;
        private static Dictionary<string, int> s_KeyNames;

        // The event of the GUI pass that runs; null outside one.
        public static Event currentEvent
        {
            get { return s_Current; }
            set { s_Current = value; }
        }

        // The type as stored.
        public EventType storedType
        {
            get { return m_Type; }
            set { m_Type = value; }
        }

        // The type as the running GUI sees it: while the GUI is disabled only
        // repaint, layout and used events pass; outside the current clip,
        // pointer presses and releases read as ignored.
        public EventType type
        {
            get
            {
                if (s_Current != this)
                    return m_Type;
                if (!GUI.GetEnabled())
                    return IsPassEvent(m_Type) ? m_Type : EventType.Ignore;
                if (GUIClip.enabled)
                    return m_Type;
                return IsPointerPressOrRelease(m_Type) ? EventType.Ignore : m_Type;
            }
        }

        // The type as one control sees it: while a control holds the mouse
        // capture, pointer events outside the clip reach only that control, key
        // and scroll events only it and the keyboard focus control.
        public EventType TypeForControl(int controlID)
        {
            if (GUIUtility.mouseCaptureControl == 0)
                return type;
            int stored = (int)m_Type;
            if (stored >= (int)EventType.Repaint)
                return m_Type;
            if (!GUI.GetEnabled())
                return EventType.Ignore;
            if (GUIClip.enabled || controlID == GUIUtility.mouseCaptureControl)
                return m_Type;
            if (stored >= (int)EventType.KeyDown && controlID == GUIUtility.keyboardFocusControl)
                return m_Type;
            return EventType.Ignore;
        }

        public Vector2 mousePosition
        {
            get { return m_MousePosition; }
        }

        public Vector2 delta
        {
            get { return m_Delta; }
        }

        public ModifierBits modifiers
        {
            get { return (ModifierBits)m_Modifiers; }
            set { m_Modifiers = (int)value; }
        }

        public char character
        {
            get { return m_Character; }
            set { m_Character = value; }
        }

        public KeyCodes keyCode
        {
            get { return (KeyCodes)m_KeyCode; }
            set { m_KeyCode = (short)value; }
        }

        public bool shiftHeld
        {
            get { return (m_Modifiers & (int)ModifierBits.Shift) != 0; }
        }

        public bool isKeyEvent
        {
            get
            {
                EventType t = type;
                return t == EventType.KeyDown || t == EventType.KeyUp;
            }
        }

        public bool isPointerEvent
        {
            get
            {
                EventType t = type;
                return t == EventType.PointerDown || t == EventType.PointerUp || t == EventType.PointerMove ||
                       t == EventType.PointerDrag;
            }
        }

        // Marks the event consumed: receivers after this one see Used.
        public void MarkUsed()
        {
            m_Type = EventType.Used;
        }

        // A key-down event from a key string: modifier prefixes ('&' Alt,
        // '^' Control, '%' Command, '#' Shift) and a key name or character.
        public static Event ParseKeyString(string key)
        {
            Event evt = new Event();
            evt.m_Type = EventType.KeyDown;
            if (key == null || key.Length == 0)
                return evt;
            int start = 0;
            for (; start < key.Length; ++start) {
                int bit = ModifierOfPrefix(key[start]);
                if (bit == 0)
                    break;
                evt.m_Modifiers |= bit;
            }
            string name = key.Substring(start).ToLower(CultureInfo.CurrentCulture);
            int row;
            if (KeyNames().TryGetValue(name, out row)) {
                ApplyKeyRow(evt, row);
            } else if (name.Length == 1) {
                evt.m_Character = name[0];
                evt.m_KeyCode = (short)name[0];
                if (evt.m_Modifiers != 0)
                    evt.m_Character = (char)0;
            } else {
                // A number beyond the enumeration's range overflows the parse:
                // it names no key either.
                try {
                    evt.m_KeyCode = (short)(KeyCodes)Enum.Parse(typeof(KeyCodes), name, true);
                } catch (ArgumentException) {
                    LogUnknownKeyName(name);
                } catch (OverflowException) {
                    LogUnknownKeyName(name);
                }
            }
            return evt;
        }

        public override int GetHashCode()
        {
            int hash = 1;
            if (isKeyEvent)
                hash = (ushort)m_KeyCode;
            if (isPointerEvent)
                hash = m_MousePosition.GetHashCode();
            return hash * 37 | m_Modifiers;
        }

        public override bool Equals(object obj)
        {
            if (obj == null)
                return false;
            if (object.ReferenceEquals(this, obj))
                return true;
            if (obj.GetType() != GetType())
                return false;
            Event other = (Event)obj;
            if (type != other.type || m_Modifiers != other.m_Modifiers)
                return false;
            if (isKeyEvent)
                return m_KeyCode == other.m_KeyCode;
            if (isPointerEvent)
                return m_MousePosition == other.m_MousePosition;
            return false;
        }

        public override string ToString()
        {
            if (isKeyEvent) {
                if (m_Character == 0)
                    return String.Format("Event:{0}   Modifiers: {1}   KeyCode: {2}", type, m_Modifiers, m_KeyCode);
                return "Event: " + type + "   Character: " + (int)m_Character + "   Modifiers: " + m_Modifiers +
                       "   KeyCode: " + m_KeyCode;
            }
            if (isPointerEvent)
                return String.Format("Event: {0}   Position: {1} Modifiers: {2}", type, m_MousePosition, m_Modifiers);
            return type.ToString();
        }

        private static bool IsPassEvent(EventType t)
        {
            return t == EventType.Repaint || t == EventType.Layout || t == EventType.Used;
        }

        private static bool IsPointerPressOrRelease(EventType t)
        {
            int value = (int)t;
            return value == 0 || value == 1 || value == 9 || value == 10;
        }

        private static void LogUnknownKeyName(string name)
        {
            Debug.LogError("Unable to find key name that matches '" + name + "'");
        }

        private static int ModifierOfPrefix(char c)
        {
            switch (c) {
            case '&': return (int)ModifierBits.Alt;
            case '^': return (int)ModifierBits.Control;
            case '%': return (int)ModifierBits.Command;
            case '#': return (int)ModifierBits.Shift;
            default: return 0;
            }
        }

        // The 49 key names in row order (rows 14/15, 24/27 and 25/26 are two
        // names of one key).
        private static readonly string[] s_KeyNameTexts = {
            "[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]",
            "[.]", "[/]", "[-]", "[+]", "=", "[=]", "enter", "up", "down", "left",
            "right", "insert", "home", "end", "page down", "page up", "pgup", "pgdown", "backspace", "delete",
            "tab", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9",
            "f10", "f11", "f12", "f13", "f14", "f15", "escape", "return", "space"
        };

        private static Dictionary<string, int> KeyNames()
        {
            if (s_KeyNames == null) {
                Dictionary<string, int> names = new Dictionary<string, int>(49);
                for (int row = 0; row < s_KeyNameTexts.Length; ++row)
                    names[s_KeyNameTexts[row]] = row;
                s_KeyNames = names;
            }
            return s_KeyNames;
        }

        private static void ApplyKeyRow(Event evt, int row)
        {
            const int functionKey = (int)ModifierBits.FunctionKey;
            if (row <= 9) {
                evt.m_KeyCode = (short)(256 + row);
                evt.m_Character = (char)('0' + row);
                return;
            }
            if (row >= 31 && row <= 45) {
                evt.m_KeyCode = (short)(282 + row - 31);
                evt.m_Modifiers |= functionKey;
                return;
            }
            switch (row) {
            case 10: SetKey(evt, 266, '.'); break;
            case 11: SetKey(evt, 267, '/'); break;
            case 12: SetKey(evt, 269, '-'); break;
            case 13: SetKey(evt, 270, '+'); break;
            case 14:
            case 15: SetKey(evt, 272, '='); break;
            case 16: SetKey(evt, 271, '\n'); break;
            case 17: SetFunctionKey(evt, 273); break;
            case 18: SetFunctionKey(evt, 274); break;
            case 19: SetFunctionKey(evt, 276); break;
            case 20: SetFunctionKey(evt, 275); break;
            case 21: SetFunctionKey(evt, 277); break;
            case 22: SetFunctionKey(evt, 278); break;
            case 23: SetFunctionKey(evt, 279); break;
            case 24:
            case 27: SetFunctionKey(evt, 281); break;
            case 25:
            case 26: SetFunctionKey(evt, 280); break;
            case 28: SetFunctionKey(evt, 8); break;
            case 29: SetFunctionKey(evt, 127); break;
            case 30: evt.m_KeyCode = 9; break;
            case 46: evt.m_KeyCode = 27; break;
            case 47:
                SetKey(evt, 13, '\n');
                evt.m_Modifiers &= ~functionKey;
                break;
            case 48:
                SetKey(evt, 32, ' ');
                evt.m_Modifiers &= ~functionKey;
                break;
            }
        }

        private static void SetKey(Event evt, int keyCode, char character)
        {
            evt.m_KeyCode = (short)keyCode;
            evt.m_Character = character;
        }

        private static void SetFunctionKey(Event evt, int keyCode)
        {
            evt.m_KeyCode = (short)keyCode;
            evt.m_Modifiers |= (int)ModifierBits.FunctionKey;
        }
    }
}
