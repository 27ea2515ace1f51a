/*
 * Exercises the input manager and its axes through a fixture that creates a manager filled with
 * its default axis table. Tests set key, joystick and mouse state on the manager, run
 * InputAxis::Update or ProcessInput, and check the resulting axis values, key events, key-name
 * table and default axes. Serialization tests build expected field streams with StreamBuilder, in
 * the per-axis order AppendAxisFields writes, and compare them with what the manager reads, writes
 * and stores in a file. Axis indices used throughout refer to positions in the default table that
 * DefaultAxes checks.
 */
#include "Runtime/Input/InputManager.h"

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Support/FieldStreamTestSupport.h"
#include "Support/ManualClock.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/SerializedFileRoundTrip.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

namespace Velto {
namespace {

using Testing::ScopedObject;
using Testing::StreamBuilder;

// Looked up by name, so the tests follow the shared key-name table instead of fixed numbers;
// GetKeyCode gives 0 for a name missing from the table, as KeyNamesTable shows.
const int kRight = GetKeyCode("right");
const int kLeft = GetKeyCode("left");

// Members initialize in declaration order, so m_Ready is constructed before the manager is created
// and destroyed after it.
class InputManagerTests : public testing::Test {
protected:
    // Returns a reference into the manager's axis vector; it is fetched anew on each call because
    // some tests reassign or clear that vector.
    InputAxis& Axis(size_t index) { return m_Input->GetAxes()[index]; }
    // Sets exactly the given keys held (each counts as having gone down).
    void Hold(std::initializer_list<int> keys)
    {
        // Clearing first keeps keys held by an earlier case or test from leaking into this one.
        m_Input->ResetInput();
        for (const int key : keys)
            m_Input->SetKeyState(key, true);
    }

    Testing::ObjectModelReady m_Ready;
    ScopedObject<InputManager> m_Input = ScopedObject<InputManager>::Create();
};

TEST_F(InputManagerTests, KeyAxesMoveBySensitivitySnapAndFallBackByGravity)
{
    struct KeyAxisCase {
        const char* name;
        float start;
        std::vector<int> keys;
        float deltaTime;
        float value;
        float raw;
    };
    // Each case uses default axis 0, Horizontal (sensitivity 3, gravity 3, snap on). With delta
    // 0.1 a held key moves the value 3 × 0.1 = 0.3 toward its side and a release pulls it 0.3
    // toward 0, so 0.3 lands on 0, 0.1 stops at 0 instead of overshooting, and -0.5 reaches -0.2.
    // Raw is the unsmoothed -1, 0 or 1 from the keys; both keys cancel to raw 0 and leave the
    // value at 0.4.
    const KeyAxisCase cases[] = {
        {"holding right", 0.0f, {kRight}, 0.1f, 0.3f, 1.0f},
        {"holding left", 0.0f, {kLeft}, 0.1f, -0.3f, -1.0f},
        {"holding the alternative key", 0.0f, {GetKeyCode("d")}, 0.1f, 0.3f, 1.0f},
        {"value is clamped to 1", 0.9f, {kRight}, 0.1f, 1.0f, 1.0f},
        {"value is clamped to -1", -0.9f, {kLeft}, 0.1f, -1.0f, -1.0f},
        {"released: gravity brings it back", 0.3f, {}, 0.1f, 0.0f, 0.0f},
        {"released: gravity stops at 0", 0.1f, {}, 0.1f, 0.0f, 0.0f},
        {"released: gravity from below", -0.5f, {}, 0.1f, -0.2f, 0.0f},
        {"opposite key snaps to 0 first", 0.5f, {kLeft}, 0.1f, 0.0f, -1.0f},
        {"both keys keep the value", 0.4f, {kRight, kLeft}, 0.1f, 0.4f, 0.0f},
    };
    for (const KeyAxisCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_Input->ResetInput();
        for (const int key : c.keys)
            m_Input->SetKeyState(key, true);
        InputAxis& horizontal = Axis(0);
        // Writing m_Value directly gives each case its starting value without replaying earlier
        // frames.
        horizontal.m_Value = c.start;
        horizontal.Update(*m_Input.Get(), c.deltaTime);
        EXPECT_NEAR(horizontal.GetValue(), c.value, 1e-6);
        EXPECT_EQ(horizontal.GetValueRaw(), c.raw);
    }
}

TEST_F(InputManagerTests, WithoutSnapTheOppositeKeyAddsGravityWhileOnTheOtherSide)
{
    // A standalone axis with snap off, so pressing the opposite key does not jump the value to 0.
    InputAxis axis("test");
    axis.m_PositiveButton = kRight;
    axis.m_NegativeButton = kLeft;
    axis.m_Sensitivity = 1.0f;
    axis.m_Gravity = 2.0f;
    axis.m_Value = -0.5f;
    Hold({kRight});
    axis.Update(*m_Input.Get(), 0.1f);
    // While the value is still negative and the positive key is held, sensitivity (1 × 0.1) and
    // gravity (2 × 0.1) both push it up: -0.5 becomes -0.2.
    EXPECT_NEAR(axis.GetValue(), -0.5f + 0.1f + 0.2f, 1e-6);
    axis.Update(*m_Input.Get(), 0.1f);
    axis.Update(*m_Input.Get(), 0.1f);   // crossed 0: sensitivity only
    // The second update gives -0.2 + 0.3 = 0.1, past 0; the third adds only sensitivity, 0.1 + 0.1
    // = 0.2.
    EXPECT_NEAR(axis.GetValue(), -0.2f + 0.1f + 0.2f + 0.1f, 1e-6);
}

TEST_F(InputManagerTests, JoystickAxesApplyTheDeadZoneAndClamp)
{
    struct JoystickCase {
        const char* name;
        float input;
        float value;
    };
    // Outside the 0.19 dead zone the rest of the range is rescaled onto 0..1 with the sign kept:
    // 0.5 gives (0.5 - 0.19) / (1 - 0.19) ≈ 0.3827. Inputs beyond ±1 clamp to ±1 while raw keeps
    // the unclamped input.
    const JoystickCase cases[] = {
        {"half", 0.5f, (0.5f - 0.19f) / 0.81f},
        {"negative half", -0.5f, -(0.5f - 0.19f) / 0.81f},
        {"inside the dead zone", 0.1f, 0.0f},
        {"above 1", 2.0f, 1.0f},
        {"below -1", -3.0f, -1.0f},
    };
    // Default indices 11 and 12 are the joystick Horizontal and Vertical axes, reading axes 0 and
    // 1 of joystick 0; Vertical has invert set.
    InputAxis& horizontal = Axis(11);
    InputAxis& vertical = Axis(12);
    ASSERT_EQ(horizontal.m_Type, kAxisJoystick);
    for (const JoystickCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_Input->SetJoystickValue(0, 0, c.input);
        m_Input->SetJoystickValue(0, 1, c.input);
        horizontal.Update(*m_Input.Get(), 0.1f);
        vertical.Update(*m_Input.Get(), 0.1f);
        EXPECT_NEAR(horizontal.GetValue(), c.value, 1e-6);
        EXPECT_EQ(horizontal.GetValueRaw(), c.input);
        EXPECT_NEAR(vertical.GetValue(), -c.value, 1e-6);   // inverted
        EXPECT_EQ(vertical.GetValueRaw(), -c.input);
    }
    // Pins the worked value so a changed dead-zone formula fails here as well as in the cases.
    EXPECT_NEAR((0.5f - 0.19f) / 0.81f, 0.3827f, 1e-4);
}

TEST_F(InputManagerTests, MovementAxesScaleByTheirSensitivity)
{
    // Default mouse axes have sensitivity 0.1, so deltas 5, -2 and 3 give 0.5, -0.2 and 0.3, while
    // the window-movement axis stays at 0.
    m_Input->SetMouseDelta(Vector3f(5.0f, -2.0f, 3.0f));
    m_Input->ProcessInput();
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Mouse X"), 0.5f);
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Mouse Y"), -0.2f);
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Mouse ScrollWheel"), 0.3f);
    EXPECT_EQ(m_Input->GetAxis("Window Shake X"), 0.0f);
    // EndFrame clears the mouse delta, so the next ProcessInput finds no movement.
    m_Input->EndFrame();
    m_Input->ProcessInput();
    EXPECT_EQ(m_Input->GetAxis("Mouse X"), 0.0f);
}

TEST_F(InputManagerTests, ProcessInputUsesTheTimeManagersDelta)
{
    Testing::ManualClock clock;
    ScopedObject<TimeManager> time = ScopedObject<TimeManager>::Create();
    // With the time manager in its slot ProcessInput takes its delta: SetTime(0.0) then
    // SetTime(0.1) leaves a 0.1 delta, which Horizontal's sensitivity 3 turns into 0.3.
    SetManagerByIndex(kTimeManagerSlot, time.Get());
    time->SetTime(0.0);
    time->SetTime(0.1);
    m_Input->SetKeyState(kRight, true);
    m_Input->ProcessInput();
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), 0.3f, 1e-6);
    // The slot is cleared before `time` is destroyed at the end of the test, so later tests do not
    // reach it through the slot.
    SetManagerByIndex(kTimeManagerSlot, nullptr);
}

TEST_F(InputManagerTests, TheLargestAbsoluteValueOfAnAxisNameWins)
{
    // "Fire1": the button axis (2) and the joystick-button axis (13).
    Axis(2).m_Value = 0.25f;
    Axis(13).m_Value = -0.75f;
    // GetAxis looks at every axis with exactly this name and returns the value of largest
    // magnitude with its sign: |-0.75| beats 0.25.
    EXPECT_EQ(m_Input->GetAxis("Fire1"), -0.75f);
    Axis(2).m_Value = 0.75f;
    EXPECT_EQ(m_Input->GetAxis("Fire1"), 0.75f);   // a tie keeps the earlier axis
    EXPECT_EQ(m_Input->GetAxis("fire1"), 0.0f);    // names are case-sensitive
    EXPECT_EQ(m_Input->GetAxis("No Such Axis"), 0.0f);
}

TEST_F(InputManagerTests, KeysHoldAndReportTheirEventsForOneFrame)
{
    // Mouse button 0 and this key code share one state, so the mouse-button queries and the GetKey
    // queries below read the same record.
    const int mouse0 = kFirstMouseButtonKey;
    // A touch that begins and ends in one frame counts as held for that frame.
    m_Input->SetKeyState(mouse0, true);
    m_Input->SetKeyState(mouse0, false);
    EXPECT_TRUE(m_Input->GetMouseButton(0));
    EXPECT_TRUE(m_Input->GetMouseButtonDown(0));
    EXPECT_TRUE(m_Input->GetMouseButtonUp(0));
    // EndFrame drops the down and up events and, because the key was released, the held state as
    // well.
    m_Input->EndFrame();
    EXPECT_FALSE(m_Input->GetKey(mouse0));
    EXPECT_FALSE(m_Input->GetKeyDown(mouse0));
    EXPECT_FALSE(m_Input->GetKeyUp(mouse0));

    m_Input->SetKeyState(kRight, true);
    m_Input->EndFrame();
    m_Input->SetKeyState(kRight, true);   // still held: no new event
    EXPECT_TRUE(m_Input->GetKey(kRight));
    EXPECT_FALSE(m_Input->GetKeyDown(kRight));
    // ResetInput clears held keys outright, without a release event.
    m_Input->ResetInput();
    EXPECT_FALSE(m_Input->GetKey(kRight));
}

TEST_F(InputManagerTests, KeyCodesOutsideTheTableAreNeverHeld)
{
    // Negative codes, kKeyCodeCount itself and far-out values are ignored by SetKeyState and
    // always read as not held.
    for (const int key : {-1, kKeyCodeCount, 100000, -100000}) {
        SCOPED_TRACE(key);
        m_Input->SetKeyState(key, true);
        EXPECT_FALSE(m_Input->GetKey(key));
        EXPECT_FALSE(m_Input->GetKeyDown(key));
        EXPECT_FALSE(m_Input->GetKeyUp(key));
    }
    EXPECT_FALSE(m_Input->GetMouseButton(-400));
    // An out-of-range joystick or axis number reads as 0.
    EXPECT_EQ(m_Input->GetJoystickValue(10, 0), 0.0f);
    EXPECT_EQ(m_Input->GetJoystickValue(0, 20), 0.0f);
    EXPECT_EQ(m_Input->GetJoystickValue(-1, 0), 0.0f);
}

TEST_F(InputManagerTests, KeyNamesTable)
{
    struct NameCase {
        int code;
        const char* name;
    };
    // Names map both ways: printable ASCII keys use their own character, keypad keys are
    // bracketed, and joystick buttons run in blocks of 20 from 330, so "joystick 9 button 19" is
    // 350 + 8 × 20 + 19 = 529, the last named code.
    const NameCase cases[] = {
        {8, "backspace"},    {13, "return"},      {32, "space"},         {33, "!"},
        {34, "\""},          {48, "0"},           {64, "@"},             {92, "\\"},
        {96, "`"},           {97, "a"},           {122, "z"},            {127, "delete"},
        {160, "world 0"},    {255, "world 95"},   {256, "[0]"},          {266, "[.]"},
        {270, "[+]"},        {271, "enter"},      {272, "equals"},       {273, "up"},
        {281, "page down"},  {282, "f1"},         {296, "f15"},          {300, "numlock"},
        {306, "left ctrl"},  {310, "left cmd"},   {313, "alt gr"},       {322, "undo"},
        {323, "mouse 0"},    {329, "mouse 6"},    {330, "joystick button 0"},
        {349, "joystick button 19"},              {350, "joystick 1 button 0"},
        {529, "joystick 9 button 19"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetKeyName(c.code), c.name);
        EXPECT_EQ(GetKeyCode(c.name), c.code);
    }
    // 438 codes have names; gaps such as 37 and 297 have none, and GetKeyCode returns 0 for an
    // unknown or differently cased name.
    EXPECT_EQ(GetKeyNameCount(), 438u);
    EXPECT_EQ(GetKeyName(37), "");
    EXPECT_EQ(GetKeyCode("%"), 0);
    EXPECT_EQ(GetKeyName(297), "");
    EXPECT_EQ(GetKeyName(-1), "");
    EXPECT_EQ(GetKeyName(530), "");
    EXPECT_EQ(GetKeyCode("Space"), 0);
    // Every name maps back to its own code.
    std::set<std::string> names;
    // Walking every code also checks that no name is used twice: 438 distinct names for the 438
    // named codes.
    for (int code = 0; code < kKeyCodeCount; ++code) {
        const std::string name = GetKeyName(code);
        if (!name.empty()) {
            EXPECT_EQ(GetKeyCode(name), code) << name;
            names.insert(name);
        }
    }
    EXPECT_EQ(names.size(), 438u);
}

TEST_F(InputManagerTests, DefaultAxes)
{
    struct AxisCase {
        const char* name;
        int32_t type;
        const char* positive;
        const char* negative;
        const char* altPositive;
        const char* altNegative;
        int32_t axis;
        float gravity, dead, sensitivity;
        bool snap, invert;
    };
    // The 17 default axes in table order, whose indices the other tests rely on (0 Horizontal
    // keys, 2 and 13 Fire1, 11 and 12 joystick sticks); type 2 is kAxisJoystick, as the joystick
    // test asserts. Button axes use gravity and sensitivity 1000, so at delta 0.1 one frame moves
    // them 100, clamped to full value.
    const AxisCase cases[] = {
        {"Horizontal", 0, "right", "left", "d", "a", 0, 3.0f, 0.001f, 3.0f, true, false},
        {"Vertical", 0, "up", "down", "w", "s", 0, 3.0f, 0.001f, 3.0f, true, false},
        {"Fire1", 0, "left ctrl", "", "mouse 0", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
        {"Fire2", 0, "left alt", "", "mouse 1", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
        {"Fire3", 0, "left cmd", "", "mouse 2", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
        {"Jump", 0, "space", "", "", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
        {"Mouse X", 1, "", "", "", "", 0, 0.0f, 0.0f, 0.1f, false, false},
        {"Mouse Y", 1, "", "", "", "", 1, 0.0f, 0.0f, 0.1f, false, false},
        {"Mouse ScrollWheel", 1, "", "", "", "", 2, 0.0f, 0.0f, 0.1f, false, false},
        {"Window Shake X", 3, "", "", "", "", 0, 0.0f, 0.0f, 0.1f, false, false},
        {"Window Shake Y", 3, "", "", "", "", 1, 0.0f, 0.0f, 0.1f, false, false},
        {"Horizontal", 2, "", "", "", "", 0, 0.0f, 0.19f, 1.0f, false, false},
        {"Vertical", 2, "", "", "", "", 1, 0.0f, 0.19f, 1.0f, false, true},
        {"Fire1", 0, "joystick button 0", "", "", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
        {"Fire2", 0, "joystick button 1", "", "", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
        {"Fire3", 0, "joystick button 2", "", "", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
        {"Jump", 0, "joystick button 3", "", "", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
    };
    ASSERT_EQ(m_Input->GetAxes().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const AxisCase& c = cases[i];
        const InputAxis& axis = Axis(i);
        SCOPED_TRACE(testing::Message() << i << " " << c.name);
        EXPECT_EQ(axis.GetName(), c.name);
        EXPECT_EQ(axis.m_Type, c.type);
        EXPECT_EQ(GetKeyName(axis.m_PositiveButton), c.positive);
        EXPECT_EQ(GetKeyName(axis.m_NegativeButton), c.negative);
        EXPECT_EQ(GetKeyName(axis.m_AltPositiveButton), c.altPositive);
        EXPECT_EQ(GetKeyName(axis.m_AltNegativeButton), c.altNegative);
        EXPECT_EQ(axis.m_Axis, c.axis);
        EXPECT_EQ(axis.m_Gravity, c.gravity);
        EXPECT_EQ(axis.m_Dead, c.dead);
        EXPECT_EQ(axis.m_Sensitivity, c.sensitivity);
        EXPECT_EQ(axis.m_Snap, c.snap);
        EXPECT_EQ(axis.m_Invert, c.invert);
        EXPECT_EQ(axis.m_JoystickNumber, 0);
    }
    // ResetToDefaults refills an emptied axis list with the same 17 axes.
    m_Input->GetAxes().clear();
    m_Input->ResetToDefaults();
    EXPECT_EQ(m_Input->GetAxes().size(), std::size(cases));
}

// The key names an axis's buttons are written as: negative, positive,
// alternative negative, alternative positive.
using ButtonNames = std::array<std::string, 4>;

// Converts each button's key code to its name in stream order; a button without a key gives an
// empty name.
ButtonNames NamesOfButtons(const InputAxis& axis)
{
    return {GetKeyName(axis.m_NegativeButton), GetKeyName(axis.m_PositiveButton),
            GetKeyName(axis.m_AltNegativeButton), GetKeyName(axis.m_AltPositiveButton)};
}

// One axis's fields in stream order, as "mainData" holds them.
void AppendAxisFields(StreamBuilder& stream, const std::string& prefix, const InputAxis& axis,
                      const ButtonNames& buttons)
{
    // Order: three strings, four button names, three floats, two bools, then the int32 type, axis
    // and joystick number. It must match the manager's transfer order or the byte comparisons
    // below fail.
    stream.StringField(prefix + "m_Name", axis.m_Name);
    stream.StringField(prefix + "descriptiveName", axis.m_DescriptiveName);
    stream.StringField(prefix + "descriptiveNegativeName", axis.m_DescriptiveNegativeName);
    stream.StringField(prefix + "negativeButton", buttons[0]).StringField(prefix + "positiveButton", buttons[1]);
    stream.StringField(prefix + "altNegativeButton", buttons[2]);
    stream.StringField(prefix + "altPositiveButton", buttons[3]);
    stream.Field(prefix + "gravity", axis.m_Gravity).Field(prefix + "dead", axis.m_Dead);
    stream.Field(prefix + "sensitivity", axis.m_Sensitivity);
    // Align follows the two bool fields so the integer fields start where the manager's stream
    // puts them.
    stream.Field(prefix + "snap", axis.m_Snap).Field(prefix + "invert", axis.m_Invert).Align();
    stream.Field(prefix + "type", axis.m_Type).Field(prefix + "axis", axis.m_Axis);
    stream.Field(prefix + "joyNum", axis.m_JoystickNumber);
}

StreamBuilder InputManagerFields(const std::vector<InputAxis>& axes)
{
    StreamBuilder stream;
    // The axis count comes first as an int32, followed by each element's fields under an
    // "m_Axes[i]." prefix.
    stream.Field("m_Axes.size", static_cast<int32_t>(axes.size()));
    for (size_t i = 0; i < axes.size(); ++i)
        AppendAxisFields(stream, "m_Axes[" + std::to_string(i) + "].", axes[i], NamesOfButtons(axes[i]));
    return stream;
}

// A key axis as the shipped settings write them.
InputAxis KeyAxis(const char* name, int negative, int positive, float gravity, int32_t type)
{
    InputAxis axis(name);
    axis.m_NegativeButton = negative;
    axis.m_PositiveButton = positive;
    axis.m_Gravity = gravity;
    axis.m_Sensitivity = 3.0f;
    axis.m_Snap = true;
    axis.m_Type = type;
    return axis;
}

TEST_F(InputManagerTests, AxesAreSerializedWithKeyNamesInTheirStreamOrder)
{
    const InputAxis steer = KeyAxis("Steer", kLeft, kRight, 3.0f, kAxisKeyOrButton);
    StreamBuilder stream;
    // A bare count followed by unnamed fields is the raw layout ReadFields consumes, two axes
    // here.
    stream.Put<int32_t>(2);
    AppendAxisFields(stream, "", steer, NamesOfButtons(steer));
    // The second axis carries a negative-button name missing from the table, to check how reading
    // treats unknown names.
    AppendAxisFields(stream, "", KeyAxis("Odd", 0, 0, 1.0f, kAxisJoystick), {"no such key", "", "", ""});
    EXPECT_TRUE(Testing::ReadFields(*m_Input.Get(), stream.Get()));
    ASSERT_EQ(m_Input->GetAxes().size(), 2u);
    EXPECT_EQ(Axis(0).GetName(), "Steer");
    EXPECT_EQ(Axis(0).m_NegativeButton, kLeft);
    EXPECT_EQ(Axis(0).m_PositiveButton, kRight);
    EXPECT_EQ(Axis(0).m_Gravity, 3.0f);
    EXPECT_TRUE(Axis(0).m_Snap);
    EXPECT_EQ(Axis(1).m_NegativeButton, 0);   // unknown names are no key
    EXPECT_EQ(Axis(1).m_Type, kAxisJoystick);

    // Writing turns the key codes back into their names.
    ScopedObject<InputManager> expected = ScopedObject<InputManager>::Create();
    // A fresh manager holding only the read axis lets its written stream be compared with one
    // built from that same axis.
    expected->GetAxes().assign(1, Axis(0));
    EXPECT_EQ(NamesOfButtons(Axis(0)), (ButtonNames{"left", "right", "", ""}));
    EXPECT_EQ(Testing::WriteFields(*expected.Get()), InputManagerFields(expected->GetAxes()).Get());

    // The element field names the manager declares must follow the order AppendAxisFields writes.
    EXPECT_EQ(Testing::FieldNames(*m_Input.Get(), "m_Axes.Array.data"),
              (Testing::FieldNameList{"m_Name", "descriptiveName", "descriptiveNegativeName", "negativeButton",
                                      "positiveButton", "altNegativeButton", "altPositiveButton", "gravity", "dead",
                                      "sensitivity", "snap", "invert", "type", "axis", "joyNum"}));
}

TEST_F(InputManagerTests, AxesRoundTripThroughAFileInTheirStreamOrder)
{
    // Every field gets a non-default value, including a button on joystick 2, so a dropped or
    // swapped field changes the compared bytes.
    InputAxis throttle("Throttle");
    throttle.m_DescriptiveName = "Faster";
    throttle.m_DescriptiveNegativeName = "Slower";
    throttle.m_NegativeButton = GetKeyCode("down");
    throttle.m_PositiveButton = GetKeyCode("up");
    throttle.m_AltNegativeButton = GetKeyCode("s");
    throttle.m_AltPositiveButton = GetKeyCode("joystick 2 button 5");
    throttle.m_Gravity = 2.5f;
    throttle.m_Dead = 0.25f;
    throttle.m_Sensitivity = 4.0f;
    throttle.m_Snap = true;
    throttle.m_Invert = true;
    throttle.m_Axis = 3;
    throttle.m_JoystickNumber = 2;
    // The second axis has no buttons at all, so empty button names must also survive the file.
    m_Input->GetAxes() = {throttle, KeyAxis("Tilt", 0, 0, 0.0f, kAxisWindowMovement)};

    Testing::SerializedFileRoundTrip file;
    ASSERT_TRUE(file.Write({m_Input.Get()}));
    const StreamBuilder fields = InputManagerFields(m_Input->GetAxes());
    // The file stores exactly the field stream, nothing between or around the axes.
    EXPECT_EQ(file.StoredBytes(), fields.Get());
    ScopedObject<InputManager> loaded = file.Load<InputManager>();
    ASSERT_NE(loaded.Get(), nullptr);
    // Rebuilding the stream from the loaded axes checks the values came back; rewriting the loaded
    // manager checks it writes the bytes it was read from.
    EXPECT_EQ(InputManagerFields(loaded->GetAxes()).Values(), fields.Values());
    EXPECT_EQ(Testing::WriteFields(*loaded.Get()), file.StoredBytes());
}

TEST_F(InputManagerTests, QuitAndTextFieldFlags)
{
    // A new manager does not want to quit, and CancelQuitApplication withdraws a pending quit
    // request.
    EXPECT_FALSE(m_Input->ShouldQuit());
    m_Input->QuitApplication();
    EXPECT_TRUE(m_Input->ShouldQuit());
    m_Input->CancelQuitApplication();
    EXPECT_FALSE(m_Input->ShouldQuit());
    EXPECT_FALSE(m_Input->GetTextFieldInput());
    EXPECT_TRUE(m_Input->GetCompositionString().empty());
}

} // namespace
} // namespace Velto
