#include "PlatformDependent/LinuxPlayer/KeyboardDelegate.h"

#include "PlatformDependent/LinuxPlayer/ScreenScale.h"
#include "PlatformDependent/LinuxPlayer/SystemKeyboard.h"
#include "Runtime/Misc/ScreenManager.h"

#include <memory>

namespace Velto {

namespace {

// Toolbar strip sitting directly on top of the keyboard; the text view is stacked above it.
constexpr float kToolbarHeight = 48.0f;
constexpr float kTextViewHeight = 100.0f;
// Space the Done button and the margins take beside the text field.
constexpr float kDoneButtonAndMargins = 36.0f + 50.0f;

// Created by CreateKeyboardDelegate or on the first OpenKeyboard; every other free function checks
// it for null.
std::unique_ptr<KeyboardDelegate> g_Keyboard;

bool IsPortrait(int orientation)
{
    return orientation == kPortrait || orientation == kPortraitUpsideDown;
}

// The main view's size in view points; the start-up size before the screen is known.
Vector2f MainViewSize()
{
    // Falls back to 320 x 480 points without a screen manager, a non-positive size or a
    // non-positive scale, so the division below never divides by zero. Example: 1280 x 1920 pixels
    // at scale 2 gives 640 x 960 points.
    const ScreenManager* const screen = GetScreenManager();
    const float scale = GetScreenScale();
    if (screen == nullptr || screen->GetWidth() <= 0 || screen->GetHeight() <= 0 || scale <= 0.0f)
        return Vector2f(320.0f, 480.0f);
    return Vector2f(static_cast<float>(screen->GetWidth()) / scale, static_cast<float>(screen->GetHeight()) / scale);
}

// The system keyboard's stand-in takes the full width at the bottom of the view.
KeyboardShowInfo SystemKeyboardShowInfo()
{
    const Vector2f view = MainViewSize();
    KeyboardShowInfo info;
    info.keyboardSize = Vector2f(view.x, kSystemKeyboardHeight);
    // For a 320 x 480 view the keyboard is 320 x 216, centred at (160, 372), so its top edge is at
    // 264.
    info.keyboardCenter = Vector2f(view.x * 0.5f, view.y - kSystemKeyboardHeight * 0.5f);
    info.screenBounds = Rectf(0.0f, 0.0f, view.x, view.y);
    info.applicationFrame = info.screenBounds;
    const ScreenManager* const screen = GetScreenManager();
    info.deviceOrientation = screen != nullptr ? screen->GetOrientation() : kPortrait;
    return info;
}

// Pops bytes until one that is not a continuation byte (10xxxxxx), so a two-byte character loses
// its continuation byte and then its lead byte. An empty string is left alone.
void RemoveLastUTF8Character(std::string& text)
{
    while (!text.empty()) {
        const unsigned char last = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((last & 0xC0) != 0x80)   // not a continuation byte: the character started here
            return;
    }
}

} // namespace

KeyboardDelegate::KeyboardDelegate()
{
    // Initial frames only: KeyboardDidShow later replaces the toolbar and text view frames and the
    // text field's width.
    m_TextView.frame = Rectf(0.0f, 480.0f, 480.0f, 30.0f);
    m_ViewToolbar.frame = Rectf(0.0f, 160.0f, 320.0f, 64.0f);
    m_TextField.frame = Rectf(0.0f, 0.0f, 480.0f, 30.0f);
    m_FieldToolbar.frame = Rectf(0.0f, 160.0f, 320.0f, 64.0f);
}

void KeyboardDelegate::Open(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                            std::string_view text, std::string_view placeholder)
{
    // Hide also sets m_Done; it is cleared again at the end of Open.
    if (m_Active)
        Hide();
    m_Multiline = multiline;
    m_Text = text;

    KeyboardView& view = multiline ? m_TextView : m_TextField;
    // Only the text field takes a placeholder; the text view keeps whatever it had.
    if (!multiline)
        view.placeholder = placeholder;
    view.text = text;
    view.keyboardType = keyboardType;
    view.autocorrection = autocorrection;
    view.secure = secure;
    view.alertAppearance = alert;
    m_InputView = &view;
    m_Toolbar = multiline ? &m_ViewToolbar : &m_FieldToolbar;
    if (multiline)
        m_TextView.onScreen = true;

    m_Toolbar->onScreen = true;
    // BecomeFirstResponder runs KeyboardDidShow synchronously, which already sets m_Active and
    // m_Visible; m_Done is cleared after it.
    BecomeFirstResponder();
    m_Done = false;
    m_Active = true;
}

void KeyboardDelegate::Hide()
{
    // Runs even when nothing is open, so Hide before any Open still marks the keyboard done.
    KeyboardWillHide();
    ResignFirstResponder();
    if (m_Multiline)
        m_TextView.onScreen = false;
    if (m_Toolbar != nullptr)
        m_Toolbar->onScreen = false;
    m_Done = true;
}

std::string KeyboardDelegate::GetText()
{
    // Reads the live view, so mid-typing it returns the partial text and overwrites m_Text with
    // it.
    m_Text = m_Multiline ? m_TextView.text : m_TextField.text;
    return m_Text;
}

void KeyboardDelegate::WillRotate()
{
    // Rotation only affects a visible keyboard; the text view is hidden only for a multi-line
    // request.
    if (!m_Visible)
        return;
    if (m_Multiline && m_InputView != nullptr)
        m_InputView->hidden = true;
    if (m_Toolbar != nullptr)
        m_Toolbar->hidden = true;
}

void KeyboardDelegate::DidRotate()
{
    if (!m_Visible)
        return;
    if (m_Multiline && m_InputView != nullptr)
        m_InputView->hidden = false;
    if (m_Toolbar != nullptr)
        m_Toolbar->hidden = false;
    // Resigning and becoming first responder again re-shows the system keyboard and recomputes the
    // layout for the rotated screen.
    ResignFirstResponder();
    BecomeFirstResponder();
}

void KeyboardDelegate::KeyboardDidShow(const KeyboardShowInfo* info)
{
    // Before the first Open there is no input view or toolbar to place.
    if (info == nullptr || m_InputView == nullptr || m_Toolbar == nullptr)
        return;
    const float keyboardWidth = info->keyboardSize.x;
    // Keyboard top minus the toolbar height. Example: centre 372, height 216 gives top 264 and y
    // 216; a multi-line text view then spans 116 to 216.
    float y = info->keyboardCenter.y - info->keyboardSize.y * 0.5f - kToolbarHeight;
    if (m_Multiline) {
        m_Toolbar->frame = Rectf(0.0f, y, keyboardWidth, kToolbarHeight);
        m_TextView.frame = Rectf(0.0f, y - kTextViewHeight, keyboardWidth, kTextViewHeight);
        m_TextView.hidden = false;
    } else {
        // Shifts the toolbar by the application frame's shortfall against the screen bounds: along
        // the height in landscape, along the width in portrait.
        if (!IsPortrait(info->deviceOrientation))
            y -= info->applicationFrame.height - info->screenBounds.height;
        else
            y -= info->applicationFrame.width - info->screenBounds.width;
        m_Toolbar->frame = Rectf(0.0f, y, keyboardWidth, kToolbarHeight);
        // Leaves room for the Done button and margins: a 320-point keyboard gives a 234-point
        // field.
        m_TextField.frame.width = keyboardWidth - kDoneButtonAndMargins;
    }
    m_Toolbar->hidden = false;
    m_Active = true;
    m_Visible = true;
}

void KeyboardDelegate::KeyboardWillHide()
{
    // Nothing changes before the first Open, so m_Active and m_Visible stay as they were.
    if (m_InputView == nullptr)
        return;
    if (m_Toolbar != nullptr)
        m_Toolbar->hidden = true;
    m_Active = false;
    m_Visible = false;
}

void KeyboardDelegate::TextFieldDone()
{
    m_Text = m_TextField.text;
    Hide();
}

void KeyboardDelegate::TextViewDone()
{
    m_Text = m_TextView.text;
    Hide();
}

bool KeyboardDelegate::TextFieldShouldReturn()
{
    TextFieldDone();
    return true;
}

void KeyboardDelegate::InsertText(std::string_view utf8)
{
    // Text is frozen once the view resigns, for example after Hide.
    if (m_InputView != nullptr && m_InputView->firstResponder)
        m_InputView->text += utf8;
}

void KeyboardDelegate::DeleteBackward()
{
    if (m_InputView != nullptr && m_InputView->firstResponder)
        RemoveLastUTF8Character(m_InputView->text);
}

void KeyboardDelegate::PressReturn(bool shiftHeld)
{
    if (m_InputView == nullptr || !m_InputView->firstResponder)
        return;
    // Single line: return acts as Done. Multi-line: shift adds a newline through InsertText,
    // otherwise Done.
    if (!m_Multiline)
        TextFieldShouldReturn();
    else if (shiftHeld)
        InsertText("\n");
    else
        TextViewDone();
}

void KeyboardDelegate::BecomeFirstResponder()
{
    if (m_InputView == nullptr)
        return;
    m_InputView->firstResponder = true;
    // The system keyboard is shown at the input view's current frame, before KeyboardDidShow
    // repositions it.
    GetSystemKeyboard().Show(m_InputView->frame);
    const KeyboardShowInfo info = SystemKeyboardShowInfo();
    KeyboardDidShow(&info);
}

void KeyboardDelegate::ResignFirstResponder()
{
    // Only a first responder hides the system keyboard, so a second Hide makes no second system
    // call.
    if (m_InputView == nullptr || !m_InputView->firstResponder)
        return;
    m_InputView->firstResponder = false;
    GetSystemKeyboard().Hide();
}

// ---- The process's keyboard ----

void CreateKeyboardDelegate()
{
    if (g_Keyboard == nullptr)
        g_Keyboard = std::make_unique<KeyboardDelegate>();
}

KeyboardDelegate* GetKeyboardDelegate()
{
    return g_Keyboard.get();
}

void DestroyKeyboardDelegate()
{
    // After this GetKeyboardDelegate returns null and the query functions fall back to empty or
    // false.
    g_Keyboard.reset();
}

void OpenKeyboard(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                  std::string_view text, std::string_view placeholder)
{
    // Guarantees g_Keyboard is non-null for the next line.
    CreateKeyboardDelegate();
    g_Keyboard->Open(keyboardType, autocorrection, multiline, secure, alert, text, placeholder);
}

void HideKeyboard()
{
    if (g_Keyboard != nullptr)
        g_Keyboard->Hide();
}

void HideKeyboardIfOpen()
{
    // Same as HideKeyboard; on an existing keyboard that is already closed it still sets the done
    // flag.
    HideKeyboard();
}

std::string GetKeyboardText()
{
    return g_Keyboard != nullptr ? g_Keyboard->GetText() : std::string();
}

bool IsKeyboardDone()
{
    return g_Keyboard != nullptr && g_Keyboard->IsDone();
}

bool IsKeyboardVisible()
{
    return g_Keyboard != nullptr && g_Keyboard->IsVisible();
}

void KeyboardWillRotate()
{
    if (g_Keyboard != nullptr)
        g_Keyboard->WillRotate();
}

void KeyboardDidRotate()
{
    if (g_Keyboard != nullptr)
        g_Keyboard->DidRotate();
}

} // namespace Velto
