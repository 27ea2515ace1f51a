#pragma once
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"

#include <string>
#include <string_view>

namespace Velto {

// Keyboard kinds a request may ask for, handed to the platform unchanged.
enum KeyboardType : int {
    kKeyboardTypeDefault = 0,
    kKeyboardTypeASCIICapable = 1,
    kKeyboardTypeNumbersAndPunctuation = 2,
    kKeyboardTypeURL = 3,
    kKeyboardTypeNumberPad = 4,
    kKeyboardTypePhonePad = 5,
    kKeyboardTypeNamePhonePad = 6,
    kKeyboardTypeEmailAddress = 7,
};

// One view of the on-screen keyboard (the text field, the text view or a
// toolbar): where it sits in view points, whether it is on the screen and
// shown, and, for the two text views, the text and its settings. This
// platform draws none of them; the frames position the system's text input.
struct KeyboardView {
    Rectf frame{0.0f, 0.0f, 0.0f, 0.0f};
    bool hidden = true;
    bool onScreen = false;         // added to the main view
    bool firstResponder = false;   // takes the system keyboard's typing
    std::string text;
    std::string placeholder;
    int keyboardType = kKeyboardTypeDefault;
    bool autocorrection = true;    // false: no autocorrection
    bool secure = false;
    bool alertAppearance = false;
};

// What the system reports when its keyboard has appeared, in view points.
struct KeyboardShowInfo {
    Vector2f keyboardCenter{0.0f, 0.0f};   // centre of the keyboard's final frame
    Vector2f keyboardSize{0.0f, 0.0f};
    Rectf screenBounds{0.0f, 0.0f, 0.0f, 0.0f};
    Rectf applicationFrame{0.0f, 0.0f, 0.0f, 0.0f};
    int deviceOrientation = 1;
};

// The system keyboard (SystemKeyboard.h) is brought up when a text view
// becomes the first responder and taken down when it resigns. The SDL window
// installs text input there; headless, typing comes only from calls of
// KeyboardDelegate::InsertText.
// The keyboard reports itself shown at once.

// Height of the system keyboard's stand-in, view points.
inline constexpr float kSystemKeyboardHeight = 216.0f;

// The on-screen keyboard that scripts open to let the player type a line or a
// block of text: a single-line text field inside a toolbar with a Done
// button, or a multi-line text view above a toolbar with a Done button, shown
// above the system keyboard; the typed text is copied back on Done. One for
// the process. Main thread only.
class KeyboardDelegate {
public:
    KeyboardDelegate();

    // ---- Requests ----
    // Closes an open keyboard first, then shows the text field (or, for a
    // multi-line request, the text view) with the initial text and settings.
    void Open(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
              std::string_view text, std::string_view placeholder);
    // Takes the keyboard down and marks it done.
    void Hide();
    // The text of the view in use (also while the player is still typing).
    std::string GetText();
    bool IsDone() const { return m_Done; }
    bool IsVisible() const { return m_Visible; }
    bool IsActive() const { return m_Active; }
    bool IsMultiline() const { return m_Multiline; }

    // ---- Around an interface rotation (the shell) ----
    void WillRotate();
    void DidRotate();

    // ---- System notifications and buttons ----
    // Places the toolbar (and text view) above the reported keyboard. Null
    // info: nothing.
    void KeyboardDidShow(const KeyboardShowInfo* info);
    void KeyboardWillHide();
    // The Done buttons and the text field's return key: copy the text, then hide.
    void TextFieldDone();
    void TextViewDone();
    bool TextFieldShouldReturn();

    // ---- Typing into the view that is the first responder ----
    void InsertText(std::string_view utf8);
    // Removes the last character (a whole UTF-8 sequence).
    void DeleteBackward();
    // Return finishes typing (Done); in a multi-line view return with shift
    // held starts a new line instead.
    void PressReturn(bool shiftHeld);

    const KeyboardView& GetTextField() const { return m_TextField; }
    const KeyboardView& GetTextView() const { return m_TextView; }
    const KeyboardView& GetFieldToolbar() const { return m_FieldToolbar; }
    const KeyboardView& GetViewToolbar() const { return m_ViewToolbar; }

private:
    void BecomeFirstResponder();
    void ResignFirstResponder();

    std::string m_Text;
    KeyboardView m_TextView;
    KeyboardView m_TextField;
    KeyboardView* m_InputView = nullptr;   // the text view or the text field in use
    KeyboardView m_ViewToolbar;
    KeyboardView m_FieldToolbar;
    KeyboardView* m_Toolbar = nullptr;     // the toolbar in use
    bool m_Multiline = false;
    bool m_Active = false;
    bool m_Done = false;
    bool m_Visible = false;
};

// ---- The process's keyboard, as scripts reach it ----
// Creates the keyboard once (start-up); later calls do nothing.
void CreateKeyboardDelegate();
// Null before CreateKeyboardDelegate.
KeyboardDelegate* GetKeyboardDelegate();
// Deletes it (player clean-up).
void DestroyKeyboardDelegate();
void OpenKeyboard(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                  std::string_view text, std::string_view placeholder);
void HideKeyboard();
// Hides the keyboard when it exists (a level load closes it).
void HideKeyboardIfOpen();
// Empty without a keyboard.
std::string GetKeyboardText();
bool IsKeyboardDone();
bool IsKeyboardVisible();
void KeyboardWillRotate();
void KeyboardDidRotate();

} // namespace Velto
