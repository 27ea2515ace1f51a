/*
 * Tests that SdlInputTranslator turns SDL events into the engine's touches, mouse buttons,
 * keyboard text and device acceleration. Small builders make zeroed SDL_Event values of each kind.
 * The fixture pairs a TouchTracker with a translator for a 320 x 480 window. Each test feeds
 * events through HandleEvent, whose bool result says whether the translator took the event.
 * Touches show only after FlushTouchInput and acceleration only after FeedAcceleration, so every
 * check follows one of those calls. The destructor destroys the keyboard delegate so that a
 * keyboard opened by one test does not outlive it.
 */
#include "PlatformDependent/LinuxPlayer/SdlInputTranslator.h"

#include "PlatformDependent/LinuxPlayer/KeyboardDelegate.h"
#include "PlatformDependent/LinuxPlayer/TouchTracker.h"
#include "TouchTestSupport.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace Velto {
namespace {

using Testing::CurrentTouches;

// Builds a touch event whose x and y are fractions of the window, from 0 to 1, with its timestamp
// in milliseconds; the translator turns the timestamp difference into deltaTime.
SDL_Event Finger(uint32_t type, SDL_TouchID device, SDL_FingerID finger, float x, float y, uint32_t milliseconds)
{
    // Value-initialising the union leaves every field the builder does not set at zero, such as
    // the window id.
    SDL_Event event{};
    event.type = type;
    event.tfinger.timestamp = milliseconds;
    event.tfinger.touchId = device;
    event.tfinger.fingerId = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    return event;
}

// `which` defaults to 0, a real mouse; passing SDL_TOUCH_MOUSEID makes the mouse copy that SDL
// synthesises from a touch.
SDL_Event MouseButton(uint32_t type, uint8_t button, int x, int y, uint32_t which = 0)
{
    SDL_Event event{};
    event.type = type;
    event.button.which = which;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// `state` is SDL's mask of the buttons held during the motion, for example SDL_BUTTON_LMASK.
SDL_Event MouseMotion(int x, int y, uint32_t state, uint32_t which = 0)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.which = which;
    event.motion.state = state;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

SDL_Event Key(uint32_t type, SDL_Keycode key, uint16_t modifiers = 0)
{
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    return event;
}

SDL_Event Text(const char* text)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // Copying at most size - 1 bytes into the zeroed array keeps its last byte as the terminator,
    // so a longer text is cut short and still ends properly.
    std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
    return event;
}

// For size events, data1 and data2 carry the new width and height.
SDL_Event Window(uint8_t windowEvent, int data1 = 0, int data2 = 0)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = windowEvent;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

// `value` spans SDL's axis range of -32768 to 32767.
SDL_Event StickAxis(uint8_t axis, int16_t value)
{
    SDL_Event event{};
    event.type = SDL_CONTROLLERAXISMOTION;
    event.caxis.axis = axis;
    event.caxis.value = value;
    return event;
}

// A 320 x 480 point window over the 320 x 480 pixel screen of the fixture.
class SdlInputTranslatorTests : public Testing::TouchInputTest {
protected:
    ~SdlInputTranslatorTests() override { DestroyKeyboardDelegate(); }

    TouchTracker m_Tracker;
    // The translator is given the window size in points; the fixture's screen is 320 x 480 pixels.
    SdlInputTranslator m_Translator{m_Tracker, 320.0f, 480.0f};
};

TEST_F(SdlInputTranslatorTests, FingersBecomeTouchesAtTheirViewPlace)
{
    // Two fingers, 11 and 12, on touch device 3; both are in view at the 1000 ms mark.
    EXPECT_TRUE(m_Translator.HandleEvent(Finger(SDL_FINGERDOWN, 3, 11, 0.25f, 0.5f, 1000)));
    EXPECT_TRUE(m_Translator.HandleEvent(Finger(SDL_FINGERDOWN, 3, 12, 0.5f, 0.75f, 1000)));
    FlushTouchInput();
    std::vector<Touch> touches = CurrentTouches();
    ASSERT_EQ(touches.size(), 2u);
    // x is the fraction times 320 and y counts up from the bottom: 0.25 * 320 = 80 and 480 - 0.5 *
    // 480 = 240; for the second finger, 0.5 * 320 = 160 and 480 - 0.75 * 480 = 120.
    EXPECT_EQ(touches[0].position, Vector2f(80, 240));
    EXPECT_EQ(touches[1].position, Vector2f(160, 120));
    // With two fingers down, mouse button 1 reads as held.
    EXPECT_TRUE(Input().GetMouseButton(1));

    EXPECT_TRUE(m_Translator.HandleEvent(Finger(SDL_FINGERMOTION, 3, 11, 0.5f, 0.5f, 1100)));
    EXPECT_TRUE(m_Translator.HandleEvent(Finger(SDL_FINGERUP, 3, 12, 0.5f, 0.75f, 1100)));
    FlushTouchInput();
    touches = CurrentTouches();
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].phase, kTouchMoved);
    // Finger 11 moved from 0.25 to 0.5 of 320, which is 80 to 160, so x changes by 80 and y does
    // not change.
    EXPECT_EQ(touches[0].deltaPosition, Vector2f(80, 0));
    // The timestamps go from 1000 ms to 1100 ms, a difference of 0.1 s.
    EXPECT_FLOAT_EQ(touches[0].deltaTime, 0.1f);
    EXPECT_EQ(touches[1].phase, kTouchEnded);

    // After the window grew, the same fraction is a larger place.
    EXPECT_TRUE(m_Translator.HandleEvent(Window(SDL_WINDOWEVENT_SIZE_CHANGED, 160, 240)));
    // The expected place matches x = 1.0 * 160 and y = 480 - 1.0 * 240, which uses the new 160 x
    // 240 size with y still counted up from the bottom of the 480-high screen.
    EXPECT_TRUE(m_Translator.HandleEvent(Finger(SDL_FINGERMOTION, 3, 11, 1.0f, 1.0f, 1200)));
    FlushTouchInput();
    EXPECT_EQ(CurrentTouches()[0].position, Vector2f(160, 240));
}

TEST_F(SdlInputTranslatorTests, TheLeftMouseButtonIsOneFingerAndCopiesAreIgnored)
{
    // Only the left button is used. The touch-made mouse copy and the mouse-made finger copy on
    // the next two lines are refused, so one press never counts twice.
    EXPECT_FALSE(m_Translator.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 5)));
    EXPECT_FALSE(m_Translator.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 5, SDL_TOUCH_MOUSEID)));
    EXPECT_FALSE(m_Translator.HandleEvent(Finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.5f, 0.5f, 0)));
    EXPECT_FALSE(m_Translator.HandleEvent(MouseMotion(8, 8, 0)));   // no button held
    // Motion with the left mask still counts only after a press the translator has seen.
    EXPECT_FALSE(m_Translator.HandleEvent(MouseMotion(8, 8, SDL_BUTTON_LMASK)));   // never pressed here
    FlushTouchInput();
    EXPECT_EQ(GetTouchCount(), 0);

    EXPECT_TRUE(m_Translator.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 30)));
    FlushTouchInput();
    ASSERT_EQ(GetTouchCount(), 1);
    // The mouse's y of 30 from the top becomes 480 - 30 = 450.
    EXPECT_EQ(CurrentTouches()[0].position, Vector2f(10, 450));
    EXPECT_TRUE(Input().GetMouseButton(0));
    Input().EndFrame();

    EXPECT_TRUE(m_Translator.HandleEvent(MouseMotion(20, 30, SDL_BUTTON_LMASK)));
    EXPECT_TRUE(m_Translator.HandleEvent(MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 25, 30)));
    FlushTouchInput();
    ASSERT_EQ(GetTouchCount(), 1);
    EXPECT_EQ(CurrentTouches()[0].phase, kTouchEnded);
    // The touch was last flushed at x 10; the drag to 20 and the release at 25 fall in one flush,
    // so the delta is 25 - 10 = 15.
    EXPECT_EQ(CurrentTouches()[0].deltaPosition, Vector2f(15, 0));
    EXPECT_FALSE(Input().GetMouseButton(0));
}

TEST_F(SdlInputTranslatorTests, LosingTheFocusCancelsEveryTouch)
{
    // One real finger and one left-button touch are down, which makes two touches to cancel.
    m_Translator.HandleEvent(Finger(SDL_FINGERDOWN, 3, 1, 0.1f, 0.1f, 0));
    m_Translator.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10));
    FlushTouchInput();
    EXPECT_TRUE(m_Translator.HandleEvent(Window(SDL_WINDOWEVENT_FOCUS_LOST)));
    FlushTouchInput();
    const std::vector<Touch> touches = CurrentTouches();
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].phase, kTouchCancelled);
    EXPECT_EQ(touches[1].phase, kTouchCancelled);
    // Cancelling also empties the tracker, so none of the touches is still counted as pressed.
    EXPECT_EQ(m_Tracker.GetDownCount(), 0u);
}

TEST_F(SdlInputTranslatorTests, TypingReachesTheOpenKeyboardAndReturnIsDone)
{
    // No keyboard: text input is not used.
    EXPECT_FALSE(m_Translator.HandleEvent(Text("lost")));

    OpenKeyboard(kKeyboardTypeDefault, true, false, false, false, "", "");
    EXPECT_TRUE(m_Translator.HandleEvent(Text("Pla")));
    EXPECT_TRUE(m_Translator.HandleEvent(Text("yer1")));
    // Backspace removes the last character, the "1" of "Player1".
    EXPECT_TRUE(m_Translator.HandleEvent(Key(SDL_KEYDOWN, SDLK_BACKSPACE)));
    EXPECT_EQ(GetKeyboardText(), "Player");
    EXPECT_FALSE(IsKeyboardDone());
    // Return finishes a keyboard opened with these options, and the text stays as it was.
    EXPECT_TRUE(m_Translator.HandleEvent(Key(SDL_KEYDOWN, SDLK_RETURN)));
    EXPECT_TRUE(IsKeyboardDone());
    EXPECT_EQ(GetKeyboardText(), "Player");
    // Done: typing goes nowhere again.
    EXPECT_FALSE(m_Translator.HandleEvent(Text("x")));
    EXPECT_FALSE(m_Translator.HandleEvent(Key(SDL_KEYDOWN, SDLK_RETURN)));

    OpenKeyboard(kKeyboardTypeDefault, true, true, false, false, "a", "");
    // With this keyboard, which starts with the text "a", shift+Return adds a line break and
    // keypad Enter finishes, giving "a" + "\n" + "b".
    m_Translator.HandleEvent(Key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LSHIFT));
    m_Translator.HandleEvent(Text("b"));
    m_Translator.HandleEvent(Key(SDL_KEYDOWN, SDLK_KP_ENTER));
    EXPECT_TRUE(IsKeyboardDone());
    EXPECT_EQ(GetKeyboardText(), "a\nb");
}

TEST_F(SdlInputTranslatorTests, ArrowKeysAndTheLeftStickTiltTheDevice)
{
    // These are the component sizes of a unit vector tilted along two axes or along three axes.
    const float half = 1.0f / std::sqrt(2.0f);
    const float third = 1.0f / std::sqrt(3.0f);
    struct TiltCase {
        const char* name;
        std::vector<SDL_Event> events;
        Vector3f acceleration;
    };
    // The cases build on each other, because keys and stick values stay held from one case to the
    // next. "right and up" only presses up, while right is still down. Down cancels up on y. The
    // stick case with "pushed up" keeps x at -1 from the case before it. Values of ±3000 sit in
    // the stick's dead zone.
    const TiltCase cases[] = {
        {"flat", {}, Vector3f(0, 0, -1)},
        {"right", {Key(SDL_KEYDOWN, SDLK_RIGHT)}, Vector3f(half, 0, -half)},
        {"right and up", {Key(SDL_KEYDOWN, SDLK_UP)}, Vector3f(third, third, -third)},
        {"right released", {Key(SDL_KEYUP, SDLK_RIGHT)}, Vector3f(0, half, -half)},
        {"down against up", {Key(SDL_KEYDOWN, SDLK_DOWN)}, Vector3f(0, 0, -1)},
        {"keys released", {Key(SDL_KEYUP, SDLK_DOWN), Key(SDL_KEYUP, SDLK_UP)}, Vector3f(0, 0, -1)},
        {"stick left", {StickAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768)}, Vector3f(-half, 0, -half)},
        {"stick pushed up (SDL's y is down)", {StickAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768)},
         Vector3f(-third, third, -third)},
        {"stick near the centre is still", {StickAxis(SDL_CONTROLLER_AXIS_LEFTX, 3000), StickAxis(SDL_CONTROLLER_AXIS_LEFTY, -3000)},
         Vector3f(0, 0, -1)},
    };
    for (const TiltCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const SDL_Event& event : c.events)
            EXPECT_TRUE(m_Translator.HandleEvent(event));
        m_Translator.FeedAcceleration(1.0);
        const Vector3f acceleration = GetAcceleration();
        EXPECT_NEAR(acceleration.x, c.acceleration.x, 1e-6);
        EXPECT_NEAR(acceleration.y, c.acceleration.y, 1e-6);
        EXPECT_NEAR(acceleration.z, c.acceleration.z, 1e-6);
    }
    // The right stick and letter keys are not tilt inputs, so the translator refuses them.
    EXPECT_FALSE(m_Translator.HandleEvent(StickAxis(SDL_CONTROLLER_AXIS_RIGHTX, 20000)));
    EXPECT_FALSE(m_Translator.HandleEvent(Key(SDL_KEYDOWN, SDLK_a)));
}

} // namespace
} // namespace Velto
