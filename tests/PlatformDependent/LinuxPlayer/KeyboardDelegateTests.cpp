/*
 * Tests the keyboard delegate behind script-opened keyboards. OpenKeyboard creates it and shows a
 * text field or a multi-line text view with a toolbar, and the delegate edits text until return or
 * a hide marks it done. Rotation and keyboard-show events move or hide its views. The fixture
 * makes a 640 x 960 pixel screen at scale 2 (320 x 480 points) and installs a system keyboard that
 * appends 's' or 'h' to a shared string, so tests can check call order. The fixture's destructor
 * destroys the delegate, restores the previous system keyboard and scale 1, and destroys the
 * screen manager.
 */
#include "PlatformDependent/LinuxPlayer/KeyboardDelegate.h"

#include "PlatformDependent/LinuxPlayer/ScreenScale.h"
#include "PlatformDependent/LinuxPlayer/SystemKeyboard.h"
#include "Runtime/Misc/ScreenManager.h"

#include <gtest/gtest.h>

#include <string>

namespace Velto {
namespace {

// The system keyboard's calls, in order: 's' shown, 'h' hidden.
std::string& SystemKeyboardCalls()
{
    // A function-local static persists across tests, so the fixture clears it before each one.
    static std::string calls;
    return calls;
}

class RecordingSystemKeyboard final : public SystemKeyboard {
public:
    void Show(const Rectf&) override { SystemKeyboardCalls() += 's'; }
    void Hide() override { SystemKeyboardCalls() += 'h'; }
};

// A 320 x 480 point view; the system keyboard records its calls.
class KeyboardDelegateTests : public testing::Test {
protected:
    KeyboardDelegateTests()
    {
        CreateScreenManager();
        GetScreenManager()->SetScreenSize(640, 960);
        SetScreenScale(2.0f);
        SystemKeyboardCalls().clear();
        // Installed after the record is cleared, so the record starts empty.
        SetSystemKeyboard(&m_SystemKeyboard);
    }
    ~KeyboardDelegateTests() override
    {
        // Teardown runs in the reverse order of setup.
        DestroyKeyboardDelegate();
        SetSystemKeyboard(m_PreviousSystemKeyboard);
        SetScreenScale(1.0f);
        DestroyScreenManager();
    }
    static KeyboardDelegate& Keyboard() { return *GetKeyboardDelegate(); }

    // Member initialisers run before the constructor body, so this keeps the keyboard that was in
    // place before the test.
    SystemKeyboard* const m_PreviousSystemKeyboard = &GetSystemKeyboard();
    RecordingSystemKeyboard m_SystemKeyboard;
};

TEST_F(KeyboardDelegateTests, OpenTypeAndFinishAsScriptsDo)
{
    // After the type, the flags are: autocorrection off, single line, secure and alert appearance.
    // Then come the initial text and the placeholder.
    OpenKeyboard(kKeyboardTypeURL, false, false, true, true, "hi", "name");
    EXPECT_TRUE(IsKeyboardVisible());
    EXPECT_FALSE(IsKeyboardDone());
    EXPECT_EQ(GetKeyboardText(), "hi");
    const KeyboardView& field = Keyboard().GetTextField();
    EXPECT_TRUE(field.firstResponder);
    EXPECT_EQ(field.placeholder, "name");
    EXPECT_EQ(field.keyboardType, kKeyboardTypeURL);
    EXPECT_FALSE(field.autocorrection);
    EXPECT_TRUE(field.secure);
    EXPECT_TRUE(field.alertAppearance);
    EXPECT_EQ(SystemKeyboardCalls(), "s");

    // The text is readable while typing.
    Keyboard().InsertText(" th\xC3\xA9");
    EXPECT_EQ(GetKeyboardText(), "hi th\xC3\xA9");
    // DeleteBackward removes the whole two-byte UTF-8 character, not one byte. "hi th" plus "ere"
    // then gives "hi there".
    Keyboard().DeleteBackward();
    Keyboard().InsertText("ere");
    EXPECT_EQ(GetKeyboardText(), "hi there");

    // Return in a single-line field finishes: the keyboard is marked done and hidden, the system
    // keyboard gets 'h', and the text is kept.
    Keyboard().PressReturn(false);
    EXPECT_TRUE(IsKeyboardDone());
    EXPECT_FALSE(IsKeyboardVisible());
    EXPECT_EQ(GetKeyboardText(), "hi there");
    EXPECT_EQ(SystemKeyboardCalls(), "sh");
    EXPECT_FALSE(Keyboard().GetFieldToolbar().onScreen);

    // Typing after Done goes nowhere.
    Keyboard().InsertText("!");
    EXPECT_EQ(GetKeyboardText(), "hi there");
}

TEST_F(KeyboardDelegateTests, HidingFromScriptsOrALevelLoadMarksItDone)
{
    EXPECT_FALSE(IsKeyboardDone());
    EXPECT_EQ(GetKeyboardText(), "");
    HideKeyboardIfOpen();   // no keyboard yet: nothing
    // Hiding with no keyboard does not create a delegate.
    EXPECT_EQ(GetKeyboardDelegate(), nullptr);

    // Autocorrection on and multi-line, so the text view and its toolbar are used.
    OpenKeyboard(kKeyboardTypeDefault, true, true, false, false, "a\nb", "");
    Keyboard().InsertText("c");
    HideKeyboardIfOpen();
    EXPECT_TRUE(IsKeyboardDone());
    EXPECT_FALSE(IsKeyboardVisible());
    EXPECT_FALSE(Keyboard().GetTextView().onScreen);
    EXPECT_FALSE(Keyboard().GetViewToolbar().onScreen);
    // Text typed before the hide is kept.
    EXPECT_EQ(GetKeyboardText(), "a\nbc");

    OpenKeyboard(kKeyboardTypeDefault, true, false, false, false, "x", "");
    // HideKeyboard also marks the keyboard done and keeps the text.
    HideKeyboard();
    EXPECT_TRUE(IsKeyboardDone());
    EXPECT_EQ(GetKeyboardText(), "x");
}

TEST_F(KeyboardDelegateTests, OpeningWhileOpenClosesTheFirstKeyboard)
{
    OpenKeyboard(kKeyboardTypeDefault, true, true, false, false, "first", "");
    OpenKeyboard(kKeyboardTypeNumberPad, true, false, false, false, "second", "");
    // The second open hides the first system keyboard before showing it again, and swaps the text
    // view's toolbar for the field's.
    EXPECT_EQ(SystemKeyboardCalls(), "shs");
    EXPECT_FALSE(Keyboard().GetTextView().onScreen);
    EXPECT_FALSE(Keyboard().GetViewToolbar().onScreen);
    EXPECT_TRUE(Keyboard().GetFieldToolbar().onScreen);
    EXPECT_FALSE(IsKeyboardDone());
    EXPECT_TRUE(IsKeyboardVisible());
    EXPECT_EQ(GetKeyboardText(), "second");
}

// The system keyboard is 216 points high at the bottom of the 480-point view:
// its top edge is at 264 and the toolbar sits right above it.
TEST_F(KeyboardDelegateTests, ToolbarAndTextViewSitAboveTheSystemKeyboard)
{
    OpenKeyboard(kKeyboardTypeDefault, true, true, false, false, "", "");
    // The toolbar spans y 216 to 264, ending at the keyboard's top edge. The text view's 100
    // points end at 216, the toolbar's top.
    EXPECT_EQ(Keyboard().GetViewToolbar().frame, Rectf(0, 216, 320, 48));
    EXPECT_EQ(Keyboard().GetTextView().frame, Rectf(0, 116, 320, 100));
    EXPECT_FALSE(Keyboard().GetTextView().hidden);
    EXPECT_TRUE(Keyboard().GetTextView().onScreen);
    HideKeyboard();

    OpenKeyboard(kKeyboardTypeDefault, true, false, false, false, "", "");
    EXPECT_EQ(Keyboard().GetFieldToolbar().frame, Rectf(0, 216, 320, 48));
    EXPECT_FALSE(Keyboard().GetFieldToolbar().hidden);
    EXPECT_EQ(Keyboard().GetTextField().frame, Rectf(0, 0, 320 - 86, 30));
    EXPECT_FALSE(Keyboard().GetTextView().onScreen);
}

TEST_F(KeyboardDelegateTests, SingleLineToolbarAllowsForTheApplicationFrame)
{
    struct LayoutCase {
        int orientation;
        float toolbarY;
    };
    // A 310 x 460 application frame on a 320 x 480 screen: portrait subtracts
    // the width difference (-10), landscape the height difference (-20).
    const LayoutCase cases[] = {{1, 282.0f}, {2, 282.0f}, {3, 292.0f}, {4, 292.0f}};
    // Worked numbers: the keyboard centre at y 400 minus half of 160 puts its top at 320, and the
    // 48-point toolbar then sits at 272. Orientations 1 and 2 give 272 - (310 - 320) = 282.
    // Orientations 3 and 4 give 272 - (460 - 480) = 292.
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.orientation);
        OpenKeyboard(kKeyboardTypeDefault, true, false, false, false, "", "");
        KeyboardShowInfo info;
        info.keyboardCenter = Vector2f(160, 400);
        info.keyboardSize = Vector2f(320, 160);
        info.screenBounds = Rectf(0, 0, 320, 480);
        info.applicationFrame = Rectf(0, 20, 310, 460);
        info.deviceOrientation = c.orientation;
        Keyboard().KeyboardDidShow(&info);
        // Top edge 320, minus the 48-point toolbar: 272, then the correction.
        EXPECT_EQ(Keyboard().GetFieldToolbar().frame.y, c.toolbarY);
    }
    const Rectf before = Keyboard().GetFieldToolbar().frame;
    // A null info leaves the toolbar where it was.
    Keyboard().KeyboardDidShow(nullptr);
    EXPECT_EQ(Keyboard().GetFieldToolbar().frame, before);
}

TEST_F(KeyboardDelegateTests, RotationHidesTheViewsAndBringsTheKeyboardBack)
{
    OpenKeyboard(kKeyboardTypeDefault, true, true, false, false, "", "");
    // Cleared so only the calls caused by rotation are checked.
    SystemKeyboardCalls().clear();
    KeyboardWillRotate();
    EXPECT_TRUE(Keyboard().GetTextView().hidden);
    EXPECT_TRUE(Keyboard().GetViewToolbar().hidden);
    KeyboardDidRotate();
    EXPECT_FALSE(Keyboard().GetTextView().hidden);
    EXPECT_FALSE(Keyboard().GetViewToolbar().hidden);
    // The system keyboard is hidden at WillRotate and shown again at DidRotate, and the text view
    // regains first responder.
    EXPECT_EQ(SystemKeyboardCalls(), "hs");
    EXPECT_TRUE(Keyboard().GetTextView().firstResponder);

    // A hidden keyboard is left alone.
    HideKeyboard();
    SystemKeyboardCalls().clear();
    KeyboardWillRotate();
    KeyboardDidRotate();
    EXPECT_EQ(SystemKeyboardCalls(), "");
    // The toolbar of a hidden keyboard stays hidden through rotation.
    EXPECT_TRUE(Keyboard().GetViewToolbar().hidden);
}

TEST_F(KeyboardDelegateTests, ReturnInAMultiLineViewIsDoneAndShiftReturnStartsALine)
{
    OpenKeyboard(kKeyboardTypeDefault, true, true, false, false, "one", "");
    // Shift-return starts a new line instead of finishing.
    Keyboard().PressReturn(true);
    Keyboard().InsertText("two");
    EXPECT_FALSE(IsKeyboardDone());
    Keyboard().PressReturn(false);
    EXPECT_TRUE(IsKeyboardDone());
    EXPECT_EQ(GetKeyboardText(), "one\ntwo");
}

} // namespace
} // namespace Velto
