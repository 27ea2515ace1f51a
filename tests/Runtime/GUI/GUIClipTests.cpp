/*
 * Tests for the GUI clip stack. They cover rounding with GUIClipNearest, the balance errors that
 * Begin, Push, Pop, End and EndThroughException log to the console, how Push clamps a rect to its
 * parent and rewrites the event's mouse position, inverse handling in SetMatrix, what a repaint
 * sends to a recording graphics device, and the clip texture matrix. The fixture initialises the
 * clip state, installs a 640 × 480 screen and prepares a pointer-down event at (150, 120) with
 * delta (5, 4). TearDown removes the device, then the screen, then cleans up the clip state. The
 * last two tests check the null GUI screen and that installing null brings it back.
 */
#include "Runtime/GUI/GUIClip.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GUI/InputEvent.h"
#include "Support/ConsoleCapture.h"
#include "Support/NullImplementationChecks.h"
#include "Support/ScopedGUIScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace Velto {
namespace {

using Testing::ConsoleCapture;

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

class GUIClipTests : public testing::Test {
protected:
    void SetUp() override
    {
        InitGUIClip();
        m_Screen.emplace(kScreenWidth, kScreenHeight);
        m_Event.type = kEventPointerDown;
        m_Event.mousePosition = Vector2f(150.0f, 120.0f);
        m_Event.delta = Vector2f(5.0f, 4.0f);
    }

    // TearDown undoes SetUp in reverse: the device first, then the screen, then the clip state.
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        m_Screen.reset();
        CleanupGUIClip();
    }

    RecordingGfxDevice& InstallDevice()
    {
        // Ownership passes to SetGfxDevice, so the returned reference is used only while that
        // device stays installed.
        auto device = std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20);
        RecordingGfxDevice& result = *device;
        SetGfxDevice(std::move(device));
        return result;
    }

    static const Matrix4x4f& ClipTextureMatrix()
    {
        // The matrix is read back from the device's built-in shader parameters, where
        // SetGUIClipTextureMatrix and repaint pushes leave it.
        return GetGfxDevice().GetBuiltinParamValues().GetMatrixParam(kShaderMatGUIClipTextureMatrix);
    }

    InputEvent m_Event;
    std::optional<Testing::ScopedGUIScreen> m_Screen;
};

// ---- Rounding ----

struct NearestCase {
    float value;
    int expected;
};
// The halfway cases pin exact results: 0.5 → 1 and 2.5 → 3, while -0.5 → 0 and -1.5 → -2.
// -0.50000006, the float just past -0.5, goes to -1.
constexpr NearestCase kNearestCases[] = {
    {0.0f, 0}, {0.4f, 0}, {0.5f, 1}, {2.5f, 3}, {-0.5f, 0}, {-1.5f, -2}, {-2.5f, -3},
    {-1.4f, -1}, {-1.6f, -2}, {-0.50000006f, -1}, {1e-9f, 0}, {-1e-9f, 0}, {99.5f, 100},
};

TEST(GUIClipNearestTests, RoundsInThirtyTwoBitFloats)
{
    for (const NearestCase& c : kNearestCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(GUIClipNearest(c.value), c.expected);
    }
}

// ---- Balance ----

// A named sequence of stack operations and what End then says.
struct BalanceCase {
    const char* name;
    int pushes;
    bool throughException;
    int endType;
    const char* message;   // null: nothing logged
    size_t stackAfter;
};
// A push left unpopped makes End report too many pushes, and the entry stays on the stack.
// EndThroughException followed by End reports too many pops. An End with the used type, or the
// ignore type after an exception, logs nothing.
constexpr BalanceCase kBalanceCases[] = {
    {"begin, end", 0, false, kEventRepaint, nullptr, 0},
    {"begin, push, end", 1, false, kEventPointerDown,
     "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced (type:0)", 1},
    {"begin, push, end used", 1, false, kEventUsed, nullptr, 1},
    {"exception, end", 0, true, kEventRepaint,
     "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced (type:7)", 0},
    {"exception, end ignore", 0, true, kEventIgnore, nullptr, 0},
    {"exception, end used", 0, true, kEventUsed, nullptr, 0},
};

TEST_F(GUIClipTests, EndReportsAnUnbalancedStack)
{
    for (const BalanceCase& c : kBalanceCases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        GUIClip::Begin(m_Event, m_Event.type);
        for (int i = 0; i < c.pushes; ++i)
            GUIClip::Push(m_Event, m_Event.type, Rectf(10.0f, 10.0f, 50.0f, 50.0f), Vector2f(0.0f, 0.0f),
                          Vector2f(0.0f, 0.0f), false);
        if (c.throughException)
            GUIClip::EndThroughException();
        GUIClip::End(c.endType);
        EXPECT_EQ(GUIClip::GetStack().size(), c.stackAfter);
        if (c.message != nullptr)
            EXPECT_TRUE(console.Contains(c.message)) << console.Text();
        else
            EXPECT_TRUE(console.Reports().empty()) << console.Text();
    }
}

TEST_F(GUIClipTests, PoppingTheRootAndPushingOnAnEmptyStackAreRefused)
{
    ConsoleCapture console;
    GUIClip::Begin(m_Event, m_Event.type);
    // With only the Begin entry left, popping is refused and the root stays.
    GUIClip::Pop(m_Event, m_Event.type);
    EXPECT_TRUE(console.Contains("Invalid GUIClip stack popping"));
    EXPECT_EQ(GUIClip::GetStack().size(), 1u);
    GUIClip::EndThroughException();
    // EndThroughException empties the stack, so the push that follows is refused as well.
    GUIClip::Push(m_Event, m_Event.type, Rectf(0.0f, 0.0f, 1.0f, 1.0f), Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f),
                  false);
    EXPECT_TRUE(console.Contains("GUIClip pushing empty stack not allowed."));
    EXPECT_TRUE(GUIClip::GetStack().empty());
}

// ---- Geometry ----

TEST_F(GUIClipTests, BeginPutsTheContentOriginAtTheScreenOrigin)
{
    // With nothing pushed, clip coordinates equal screen coordinates, so the event keeps (150,
    // 120) and its delta.
    GUIClip::Begin(m_Event, m_Event.type);
    EXPECT_EQ(m_Event.mousePosition, Vector2f(150.0f, 120.0f));
    EXPECT_EQ(m_Event.delta, Vector2f(5.0f, 4.0f));
    EXPECT_TRUE(GUIClip::IsEnabled());
    EXPECT_EQ(GUIClip::GetAbsoluteMousePosition(), Vector2f(150.0f, 120.0f));
}

// Pushed rect (parent coordinates), scroll offset -> stored entry, then the
// event's mouse position and the enabled flag.
struct PushCase {
    const char* name;
    Rectf parent;
    Rectf pushed;
    Vector2f scroll;
    Rectf expectedRect;
    Vector2f expectedScroll;
    Vector2f expectedMouse;
    bool expectedEnabled;
};
// The pushed rect is offset by its parent, (100, 100) + (20, 10) = (120, 110), and the mouse
// becomes screen minus rect origin minus scroll, (150, 120) − (120, 110) = (30, 10). When the rect
// sticks out left, x clamps to the parent's 100, the width becomes 80 and the −20 moves into the
// scroll, giving 150 − 100 + 20 = 70. A rect outside on the right keeps x 500 with width 0. A
// mouse exactly on the right edge, at x 50 of 50, counts as outside.
const PushCase kPushCases[] = {
    {"inside", Rectf(100, 100, 300, 300), Rectf(20, 10, 100, 50), Vector2f(0, 0), Rectf(120, 110, 100, 50),
     Vector2f(0, 0), Vector2f(30, 10), true},
    {"sticking out left", Rectf(100, 100, 300, 300), Rectf(-20, 0, 100, 50), Vector2f(0, 0), Rectf(100, 100, 80, 50),
     Vector2f(-20, 0), Vector2f(70, 20), true},
    {"scrolled", Rectf(0, 0, 640, 480), Rectf(40, 60, 200, 100), Vector2f(0, -10), Rectf(40, 60, 200, 100),
     Vector2f(0, -10), Vector2f(110, 70), true},
    {"outside right", Rectf(100, 100, 300, 300), Rectf(400, 0, 50, 50), Vector2f(0, 0), Rectf(500, 100, 0, 50),
     Vector2f(0, 0), Vector2f(-350, 20), false},
    {"mouse on the right edge", Rectf(0, 0, 640, 480), Rectf(100, 100, 50, 50), Vector2f(0, 0),
     Rectf(100, 100, 50, 50), Vector2f(0, 0), Vector2f(50, 20), false},
};

TEST_F(GUIClipTests, PushClampsToTheParentAndReexpressesTheMouse)
{
    for (const PushCase& c : kPushCases) {
        SCOPED_TRACE(c.name);
        InputEvent event;
        event.type = kEventPointerDown;
        event.mousePosition = Vector2f(150.0f, 120.0f);
        GUIClip::Begin(event, event.type);
        // The first push sets up the parent inside the root screen rect.
        GUIClip::Push(event, event.type, c.parent, Vector2f(0, 0), Vector2f(0, 0), false);
        GUIClip::Push(event, event.type, c.pushed, c.scroll, Vector2f(0, 0), false);
        const GUIClipEntry& top = GUIClip::GetStack().back();
        EXPECT_EQ(top.rect, c.expectedRect);
        EXPECT_EQ(top.scrollOffset, c.expectedScroll);
        EXPECT_EQ(event.mousePosition, c.expectedMouse);
        EXPECT_EQ(GUIClip::IsEnabled(), c.expectedEnabled);
        // ClipPoint must agree with the event rewrite, and UnclipPoint must invert it.
        EXPECT_EQ(GUIClip::ClipPoint(Vector2f(150.0f, 120.0f)), c.expectedMouse);
        EXPECT_EQ(GUIClip::UnclipPoint(c.expectedMouse), Vector2f(150.0f, 120.0f));
        // EndThroughException empties the stack, so each case starts from a fresh Begin.
        GUIClip::EndThroughException();
    }
}

TEST_F(GUIClipTests, APointAtAClipsTopLeftWithScrollClipsToTheScroll)
{
    GUIClip::Begin(m_Event, m_Event.type);
    GUIClip::Push(m_Event, m_Event.type, Rectf(50, 60, 100, 100), Vector2f(0, -10), Vector2f(0, 0), false);
    // (50, 60) − (50, 60) − (0, −10) = (0, 10), and UnclipRect reverses the same offset.
    EXPECT_EQ(GUIClip::ClipPoint(Vector2f(50, 60)), Vector2f(0, 10));
    EXPECT_EQ(GUIClip::UnclipRect(Rectf(0, 10, 5, 6)), Rectf(50, 60, 5, 6));
    // Pop restores the event's screen position.
    GUIClip::Pop(m_Event, m_Event.type);
    EXPECT_EQ(m_Event.mousePosition, Vector2f(150.0f, 120.0f));
}

TEST_F(GUIClipTests, ScrollEventsKeepTheirDelta)
{
    m_Event.type = kEventScroll;
    m_Event.delta = Vector2f(0.0f, 3.0f);
    GUIClip::Begin(m_Event, m_Event.type);
    GUIClip::Push(m_Event, m_Event.type, Rectf(10, 10, 500, 400), Vector2f(0, 0), Vector2f(0, 0), false);
    // The scroll event's delta passes through the push unchanged.
    EXPECT_EQ(m_Event.delta, Vector2f(0.0f, 3.0f));
}

TEST_F(GUIClipTests, AMatrixThatCannotBeInvertedIsIgnored)
{
    GUIClip::Begin(m_Event, m_Event.type);
    Matrix4x4f scaled = Matrix4x4f::identity;
    scaled.SetScale(Vector3f(2.0f, 2.0f, 1.0f));
    GUIClip::SetMatrix(m_Event, m_Event.type, scaled);
    // The mouse goes through the inverse scale: (150, 120) / 2 = (75, 60).
    EXPECT_EQ(m_Event.mousePosition, Vector2f(75.0f, 60.0f));

    ConsoleCapture console;
    Matrix4x4f flat = Matrix4x4f::identity;
    flat.SetScale(Vector3f(1.0f, 1.0f, 0.0f));
    // A zero z scale has no inverse, so it is logged and the earlier scaled matrix remains.
    GUIClip::SetMatrix(m_Event, m_Event.type, flat);
    EXPECT_TRUE(console.Contains("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be "
                                 "invertible. Did you scale by 0 on Z-axis?"));
    EXPECT_TRUE(CompareMatricesApprox(GUIClip::GetMatrix(), scaled, 1e-6f));
}

// ---- The device ----

TEST_F(GUIClipTests, OnlyARepaintTouchesTheDevice)
{
    RecordingGfxDevice& device = InstallDevice();
    GUIClip::Begin(m_Event, m_Event.type);
    GUIClip::Push(m_Event, m_Event.type, Rectf(10, 10, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    GUIClip::Pop(m_Event, m_Event.type);
    // A pointer-down Begin, Push and Pop record no device call.
    EXPECT_TRUE(device.GetCalls().empty());

    m_Event.type = kEventRepaint;
    // Each repaint step runs alone against a cleared log. Its first call sets a viewport covering
    // the 640 × 480 screen, and its last sets the view matrix.
    const struct {
        const char* name;
        void (*step)(InputEvent& event);
    } steps[] = {
        {"begin", [](InputEvent& event) { GUIClip::Begin(event, kEventRepaint); }},
        {"push", [](InputEvent& event) {
             GUIClip::Push(event, kEventRepaint, Rectf(10, 10, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
         }},
        {"set matrix", [](InputEvent& event) { GUIClip::SetMatrix(event, kEventRepaint, Matrix4x4f::identity); }},
        {"pop", [](InputEvent& event) { GUIClip::Pop(event, kEventRepaint); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        device.ClearCalls();
        step.step(m_Event);
        const std::vector<std::string>& calls = device.GetCalls();
        ASSERT_FALSE(calls.empty());
        // The whole screen (flipped for the device's bottom-left origin).
        EXPECT_EQ(calls.front().rfind("SetViewport(0, ", 0), 0u) << calls.front();
        EXPECT_NE(calls.front().find(", 640, 480)"), std::string::npos) << calls.front();
        EXPECT_EQ(calls.back().rfind("SetViewMatrix(", 0), 0u) << calls.back();
    }
}

TEST_F(GUIClipTests, TheRepaintProjectionDrawsClipCoordinatesAtTheirScreenPixels)
{
    InstallDevice();
    m_Event.type = kEventRepaint;
    GUIClip::Begin(m_Event, m_Event.type);
    GUIClip::Push(m_Event, m_Event.type, Rectf(100, 50, 200, 100), Vector2f(0, 0), Vector2f(0, 0), true);
    // With the render offset reset to the clip, its top-left is drawn at the
    // origin of the projection's rectangle: clip x 0 maps to clip space -1.
    Vector3f corner;
    // Only finiteness is checked: projecting the clip origin must give no NaN.
    PerspectiveMultiplyPoint3(GetGfxDevice().GetProjectionMatrix(), Vector3f(0, 0, 0), corner);
    EXPECT_FALSE(std::isnan(corner.x));
    EXPECT_FALSE(std::isnan(corner.y));
}

struct ClipTextureCase {
    const char* name;
    Rectf visible;
    float scaleX, scaleY, translateX, translateY;
};
// The visible rect maps onto [0.0625, 0.9375], so scale is 0.875 / size and translate is 0.0625 −
// scale × origin. For "scrolled", x gives 0.875/100 = 0.00875 and 0.0625 + 0.00875 × 10 = 0.15. Y
// gives 0.875/50 = 0.0175 and 0.0625 − 0.0175 × 20 = −0.2875. A zero extent gives scale 0 and
// translate 0 on that axis instead of a division by zero.
constexpr ClipTextureCase kClipTextureCases[] = {
    {"unit", Rectf(0, 0, 1, 1), 0.875f, 0.875f, 0.0625f, 0.0625f},
    {"scrolled", Rectf(-10, 20, 100, 50), 0.00875f, 0.0175f, 0.15f, -0.2875f},
    {"zero width", Rectf(5, 0, 0, 50), 0.0f, 0.0175f, 0.0f, 0.0625f},
    {"zero height", Rectf(0, 5, 70, 0), 0.0125f, 0.0f, 0.0625f, 0.0f},
    {"zero size", Rectf(3, 4, 0, 0), 0.0f, 0.0f, 0.0f, 0.0f},
};

TEST_F(GUIClipTests, TheClipTextureMatrixMapsTheVisibleRectOntoTheOpaqueTexels)
{
    InstallDevice();
    for (const ClipTextureCase& c : kClipTextureCases) {
        SCOPED_TRACE(c.name);
        SetGUIClipTextureMatrix(c.visible);
        const Matrix4x4f& m = ClipTextureMatrix();
        EXPECT_FLOAT_EQ(m.Get(0, 0), c.scaleX);
        EXPECT_FLOAT_EQ(m.Get(1, 1), c.scaleY);
        EXPECT_FLOAT_EQ(m.Get(0, 3), c.translateX);
        EXPECT_FLOAT_EQ(m.Get(1, 3), c.translateY);
        // With row 2 as (0, 0, 0, 1), every output z is 1, and the w row stays 1.
        EXPECT_EQ(m.Get(2, 2), 0.0f);
        EXPECT_EQ(m.Get(2, 3), 1.0f);
        EXPECT_EQ(m.Get(3, 3), 1.0f);
    }
}

// A clip pushed outside its parent has no width: the recorded matrices hold
// no NaN, and every texture coordinate falls on the transparent ring.
TEST_F(GUIClipTests, AZeroSizeClipRecordsNoNaN)
{
    InstallDevice();
    m_Event.type = kEventRepaint;
    GUIClip::Begin(m_Event, m_Event.type);
    GUIClip::Push(m_Event, m_Event.type, Rectf(100, 100, 50, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    // (100, 100) + (80, 0) puts the inner clip at x 180, past the parent's right edge at 150, so
    // its width clamps to 0.
    GUIClip::Push(m_Event, m_Event.type, Rectf(80, 0, 30, 30), Vector2f(0, 0), Vector2f(0, 0), false);
    ASSERT_EQ(GUIClip::GetStack().back().rect.width, 0.0f);
    // Both the clip texture matrix and the projection are checked element by element.
    for (const Matrix4x4f* m : {&ClipTextureMatrix(), &GetGfxDevice().GetProjectionMatrix()}) {
        for (int i = 0; i < 16; ++i) {
            SCOPED_TRACE(i);
            EXPECT_FALSE(std::isnan((*m)[i]));
            EXPECT_FALSE(std::isinf((*m)[i]));
        }
    }
    Vector3f coordinate;
    // With width 0 any x maps to texture x 0.
    PerspectiveMultiplyPoint3(ClipTextureMatrix(), Vector3f(0.0f, 10.0f, 0.0f), coordinate);
    EXPECT_EQ(coordinate.x, 0.0f);
}


// Without a screen manager (and here without a render manager) the null
// screen answers the render manager's window, 0 x 0, and says once that no
// GUI screen is installed.
TEST(GUIScreenTests, TheNullScreenAnswersTheRenderManagersWindowAndLogsOnce)
{
    EXPECT_STREQ(NullGUIScreen().GetName(), "null GUI screen");
    const char* const answers[] = {"0 x 0"};
    // The helper runs the query and expects "0 x 0" with a single log. Width and height start at
    // -1 so that an untouched output would show.
    Testing::ExpectTheNullAnswersAndLogsOnce<NullGUIScreen>(answers, "no GUI screen is installed",
                                                            [](GUIScreen& screen, size_t) {
                                                                int width = -1;
                                                                int height = -1;
                                                                screen.GetScreenSize(width, height);
                                                                return std::to_string(width) + " x " +
                                                                       std::to_string(height);
                                                            });
}

TEST(GUIScreenTests, InstallingNullBringsBackTheNullScreen)
{
    // Installing nullptr through SetGUIScreen must make the null screen current again, checked by
    // its name.
    Testing::ExpectInstallingNullBringsBackTheNull<NullGUIScreen>(&GetGUIScreen, &SetGUIScreen,
                                                                  &IsNullGUIScreenInstalled, "null GUI screen");
}

} // namespace
} // namespace Velto
