// GUI passes of script behaviours: OnGUI framed by the managed GUI utility,
// the behaviours' control-ID lists, exits and exceptions inside OnGUI and
// behaviours destroyed by another's OnGUI; and the managed Event, GUIContent,
// GUIClip, GUIUtility and TextEditingState classes tested from C# (managed/).
#include "BehaviourTestSupport.h"
#include "ManagedTestHost.h"
#include "PlatformDependent/LinuxPlayer/LinuxPlatformFacts.h"

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/RenderLayers/Font.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIEventManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/InputEvent.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ManagedValueLayouts.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptFieldAssignment.h"
#include "Runtime/Mono/ScriptGUICalls.h"
#include "Support/ConsoleCapture.h"
#include "Support/FieldStreamTestSupport.h"
#include "Support/ScopedPlatformFacts.h"
#include "Support/TextTestFont.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace Velto::Testing {
namespace {

using testing::ElementsAre;

// Script behaviour tests with the GUI event manager and the GUI clip stack set up around each
// test.
class GUIScriptTests : public ScriptBehaviourTest {
protected:
    void SetUp() override
    {
        ScriptBehaviourTest::SetUp();
        // The manager and clip stack come after the base setup, since GUI passes run the scripts
        // the base provides.
        InitGUIEventManager();
        InitGUIClip();
    }

    void TearDown() override
    {
        // Base teardown runs first, then the clip stack and the manager are removed.
        ScriptBehaviourTest::TearDown();
        CleanupGUIClip();
        CleanupGUIEventManager();
    }

    // A pointer event at 100,200 with pressure 1 and one click, the position the recorder traces
    // show.
    static InputEvent Pointer(int type)
    {
        InputEvent event;
        event.type = type;
        event.mousePosition = Vector2f(100.0f, 200.0f);
        event.pressure = 1.0f;
        event.clickCount = 1;
        return event;
    }

    // The GUI stages of one frame: the queued events, then the repaint.
    static void GUIFrame(std::initializer_list<InputEvent> events)
    {
        // Queued events are dispatched together, then one repaint follows.
        for (const InputEvent& event : events)
            GetGUIEventManager()->QueueEvent(event);
        ProcessQueuedGUIEvents();
        SendRepaintEvent();
    }
};

// Checks that the managed event class is loaded and that the managed value layouts match the
// engine image.
TEST_F(GUIScriptTests, TheManagedEventHasTheNativeRecordsLayout)
{
    MonoClass* eventClass = MonoTestEnvironment::Get().Manager().GetCommonClasses().event;
    ASSERT_NE(eventClass, nullptr);
    EXPECT_TRUE(VerifyManagedValueLayouts(MonoTestEnvironment::Get().Manager().GetEngineImage()));
}

// The recorder's trace adds the position the event arrived at; every call here is at 100,200.
TEST_F(GUIScriptTests, ATapOverTwoFramesReachesOnGUIWithItsPosition)
{
    GameObject& probe = NewGameObject("P");
    AddScript(probe, "GuiRecorder");
    TakeTrace();
    GUIFrame({Pointer(kEventPointerDown)});
    GUIFrame({Pointer(kEventPointerUp)});
    EXPECT_THAT(TakeTrace(), ElementsAre("P Layout at 100,200", "P PointerDown at 100,200", "P Layout at 100,200",
                                         "P Repaint at 100,200", "P Layout at 100,200", "P PointerUp at 100,200",
                                         "P Layout at 100,200", "P Repaint at 100,200"));
}

TEST_F(GUIScriptTests, AnEventUsedInOnGUIStopsTheWalkAndSetsMouseUsed)
{
    GameObject& front = NewGameObject("A");
    AddScript(front, "GuiRecorder");
    GameObject& back = NewGameObject("B");
    AddScript(back, "GuiRecorder");
    // Makes every recorder use pointer-down events; A is the first recorder and uses it.
    SetStaticString("GuiRecorder", "useOn", "PointerDown");
    TakeTrace();
    GetGUIEventManager()->QueueEvent(Pointer(kEventPointerDown));
    ProcessQueuedGUIEvents();
    // Cleared right after the dispatch so the static stays unset for what follows.
    SetStaticString("GuiRecorder", "useOn", "");
    // B gets its layout call but never the pointer-down, because A used it.
    EXPECT_THAT(TakeTrace(), ElementsAre("A Layout at 100,200", "B Layout at 100,200", "A PointerDown at 100,200"));
    EXPECT_TRUE(GetGUIEventManager()->GetMouseUsed());
}

// A script without layout sees only the pointer-down and the repaint.
TEST_F(GUIScriptTests, BehavioursWithoutLayoutGetNoLayoutPass)
{
    GameObject& plain = NewGameObject("N");
    AddScript(plain, "GuiNoLayout");
    TakeTrace();
    GUIFrame({Pointer(kEventPointerDown)});
    EXPECT_THAT(TakeTrace(), ElementsAre("N PointerDown", "N Repaint"));
}

TEST_F(GUIScriptTests, ExitGUIEndsThePassQuietlyWithTheClipStackBalanced)
{
    GameObject& leaver = NewGameObject("L");
    AddScript(leaver, "GuiLeaver");
    // The leaver script reads this static to pick how it leaves OnGUI.
    SetStaticString("GuiLeaver", "how", "exit");
    ConsoleCapture console;
    GUIFrame({Pointer(kEventPointerDown)});
    // Leaving through exit writes nothing to the console.
    EXPECT_TRUE(console.Reports().empty()) << console.Text();
    // The clip stack is empty again after the pass is left early.
    EXPECT_TRUE(GUIClip::GetStack().empty());
}

TEST_F(GUIScriptTests, AnExceptionInOnGUIIsLoggedAndTheNextPassStartsClean)
{
    GameObject& leaver = NewGameObject("L");
    AddScript(leaver, "GuiLeaver");
    // This time OnGUI throws.
    SetStaticString("GuiLeaver", "how", "throw");
    ConsoleCapture console;
    GetGUIEventManager()->QueueEvent(Pointer(kEventPointerDown));
    ProcessQueuedGUIEvents();
    // Switched back so the next frame leaves quietly instead of throwing again.
    SetStaticString("GuiLeaver", "how", "exit");
    ASSERT_FALSE(console.Reports().empty());
    // The exception is logged as an exception report with its type and message.
    EXPECT_EQ(console.Reports()[0].type, kLogTypeException);
    EXPECT_EQ(console.Reports()[0].message, "InvalidOperationException: leaving OnGUI");
    // Begin resets the stack the exception left.
    GUIFrame({});
    EXPECT_TRUE(GUIClip::GetStack().empty());
}

// A window declared by a behaviour gets the press on it before the behaviour
// does, tells the event manager that it used the event, and moves when dragged.
TEST_F(GUIScriptTests, AWindowTakesThePressOnItAndMovesWhenDragged)
{
    GameObject& panel = NewGameObject("P");
    AddScript(panel, "GuiWindowPanel");
    // A first frame lets the panel lay out its window before any press arrives.
    GUIFrame({});
    TakeTrace();
    GetGUIEventManager()->QueueEvent(Pointer(kEventPointerDown));
    ProcessQueuedGUIEvents();
    // The window gets the press after the layout calls and the panel gets none, so the walk ended
    // at the window.
    EXPECT_THAT(TakeTrace(), ElementsAre("P Layout", "window 3 Layout", "window 3 PointerDown"));
    // The manager records that the windows used the last event.
    EXPECT_TRUE(GetGUIEventManager()->GetDidGUIWindowsEatLastEvent());
    InputEvent drag = Pointer(kEventPointerDrag);
    drag.mousePosition = Vector2f(130.0f, 240.0f);
    InputEvent release = Pointer(kEventPointerUp);
    release.mousePosition = drag.mousePosition;
    // Drag to 130,240 and release there, in one frame.
    GUIFrame({drag, release});
    TakeTrace();
    GUIFrame({});
    // Only the repaint output is checked; the panel reports it at the position the trace gives.
    EXPECT_THAT(TakeTrace(), ElementsAre("P Layout", "window 3 Layout", "P Repaint at 80,190", "window 3 Repaint"));
    InputEvent outside = Pointer(kEventPointerDown);
    outside.mousePosition = Vector2f(5.0f, 5.0f);
    // A press away from the window, at 5,5.
    GetGUIEventManager()->QueueEvent(outside);
    ProcessQueuedGUIEvents();
    // The windows did not use this press.
    EXPECT_FALSE(GetGUIEventManager()->GetDidGUIWindowsEatLastEvent());
}

TEST_F(GUIScriptTests, ScrollViewsLeftOpenByAnExceptionEveryFrameAreNotKept)
{
    // The script throws inside a scroll view on every frame.
    GameObject& thrower = NewGameObject("S");
    AddScript(thrower, "GuiScrollThrower");
    MonoClass* klass = MonoTestEnvironment::Get().ScriptClass("GuiScrollThrower");
    ASSERT_NE(klass, nullptr);
    // A static method with no arguments that returns how many scroll areas are still open.
    MonoMethod* openAreas = mono_class_get_method_from_name(klass, "OpenScrollAreas", 0);
    ASSERT_NE(openAreas, nullptr);
    ConsoleCapture console;
    // A hundred frames of throws must never leave an area open; a non-zero count reports the frame
    // it appeared in.
    for (int frame = 0; frame < 100; ++frame) {
        GUIFrame({Pointer(kEventPointerDown)});
        MonoObject* exception = nullptr;
        MonoObject* open = InvokeManagedMethod(openAreas, nullptr, nullptr, &exception);
        ASSERT_EQ(exception, nullptr);
        // The result is a boxed int32, unboxed to read the count.
        ASSERT_EQ(*static_cast<int32_t*>(mono_object_unbox(open)), 0) << "frame " << frame;
    }
    ASSERT_FALSE(console.Reports().empty());
    // Exceptions are logged rather than stopping the frames; the first report carries the script's
    // message.
    EXPECT_EQ(console.Reports()[0].message, "InvalidOperationException: thrown inside a scroll view");
}

TEST_F(GUIScriptTests, ControlIDsAreStableAcrossPassesAndFrames)
{
    GameObject& controls = NewGameObject("C");
    AddScript(controls, "GuiControls");
    // No extra control, so the same controls are made on every pass.
    SetStaticString("GuiControls", "extra", "");
    TakeTrace();
    GUIFrame({});
    GUIFrame({});
    std::vector<std::string> trace = TakeTrace();
    // Two frames with no events give four lines: two passes per frame.
    ASSERT_EQ(trace.size(), 4u);
    // Searching from index 4 skips past the first space; for a line "C Layout 1 2" the search
    // finds the space at 8, so the IDs compared are " 1 2".
    const std::string ids = trace[0].substr(trace[0].find(' ', 4));
    for (const std::string& line : trace)
        EXPECT_EQ(line.substr(line.find(' ', 4)), ids) << line;

    // Turning the extra control on changes the IDs; the following passes must agree with each
    // other.
    SetStaticString("GuiControls", "extra", "yes");
    GUIFrame({});
    GUIFrame({});
    SetStaticString("GuiControls", "extra", "");
    trace = TakeTrace();
    ASSERT_EQ(trace.size(), 4u);
    // The first pass with the new control gets IDs different from the earlier ones.
    EXPECT_NE(trace[0].substr(trace[0].find(' ', 4)), ids);   // new IDs after the new control
    // Passes after that keep the new IDs; trace[2] is not compared.
    EXPECT_EQ(trace[1].substr(trace[1].find(' ', 4)), trace[0].substr(trace[0].find(' ', 4)));
    EXPECT_EQ(trace[3].substr(trace[3].find(' ', 4)), trace[0].substr(trace[0].find(' ', 4)));
}

TEST_F(GUIScriptTests, ABehaviourDestroyedByAnothersOnGUIIsSkipped)
{
    // One run for each moment at which D destroys V.
    for (const char* when : {"Layout", "PointerDown", "Repaint"}) {
        SCOPED_TRACE(when);
        GameObject& destroyer = NewGameObject("D");
        AddScript(destroyer, "GuiDestroyer");
        GameObject& victim = NewGameObject("V");
        AddScript(victim, "GuiDestroyer");
        // D's script reads the victim from this static.
        SetStaticObject("GuiDestroyer", "victim", GetManagedTwin(&victim));
        SetStaticString("GuiDestroyer", "destroyOn", when);
        GUIFrame({Pointer(kEventPointerDown)});
        GUIFrame({Pointer(kEventPointerUp)});
        // Cleared so the destroyed object's twin is not kept in the static.
        SetStaticObject("GuiDestroyer", "victim", nullptr);
        const std::vector<std::string> trace = TakeTrace();
        EXPECT_THAT(trace, testing::Contains("D PointerUp"));
        // V never gets the pointer-up in the second frame, however early it was destroyed.
        EXPECT_THAT(trace, testing::Not(testing::Contains("V PointerUp")));
        // D is removed so the next case starts with a new pair.
        DestroyObjectImmediately(&destroyer);
    }
}

TEST_F(GUIScriptTests, ADestroyedBehavioursListRaisesAndIsRecreatedWhenBound)
{
    GameObject& holder = NewGameObject("H");
    MonoBehaviour& behaviour = AddScript(holder, "GuiControls");
    // The first request makes the list; the second returns the same object.
    MonoObject* list = behaviour.GetGUIIDList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(behaviour.GetGUIIDList(), list);
    // The wrapper loses its native list: the next request makes a new one.
    reinterpret_cast<ManagedWrapper*>(list)->nativeRecord = nullptr;
    ConsoleCapture console;
    MonoObject* again = behaviour.GetGUIIDList();
    EXPECT_NE(again, nullptr);
    EXPECT_NE(again, list);
    // The rebuild is reported with the object's name and script class.
    EXPECT_TRUE(console.Contains("GUI ID List is invalid. Recreating GUI ID List: H class: GuiControls"));
}

// ---- Hooks of the style tests (GUIStyleTests.cs) ----

const GUIStyle& NativeStyle(MonoObject* style)
{
    // Returned for a null style or a style without a native record.
    static const GUIStyle none;
    if (style == nullptr)
        return none;
    // The managed fields start right after the object header; the native style pointer is read
    // from them.
    const auto& fields =
        *reinterpret_cast<const ManagedGUIStyle*>(reinterpret_cast<char*>(style) + sizeof(ManagedObjectHeader));
    return fields.nativeStyle != nullptr ? *static_cast<const GUIStyle*>(fields.nativeStyle) : none;
}

// A test hook returning a style's offsets as left, right, top, bottom; a name other than border,
// margin or padding reads the overflow.
MonoArray* GUIStyleTestHooks_NativeOffsets(MonoObject* style, MonoString* which)
{
    const GUIStyle& native = NativeStyle(style);
    const std::string name = ManagedStringToString(which);
    const RectOffset& offset = name == "border"    ? native.m_Border
                               : name == "margin"  ? native.m_Margin
                               : name == "padding" ? native.m_Padding
                                                   : native.m_Overflow;
    const int32_t values[] = {offset.left, offset.right, offset.top, offset.bottom};
    return CreateManagedArrayFromBuffer(values, 4, mono_get_int32_class());
}

// Seven ints in a fixed order; word wrap is returned as 0 or 1.
MonoArray* GUIStyleTestHooks_NativeSettings(MonoObject* style)
{
    const GUIStyle& native = NativeStyle(style);
    const int32_t values[] = {native.m_Clipping, native.m_Alignment, native.m_ImagePosition,
                              native.m_WordWrap ? 1 : 0, native.m_FontSize,  native.m_FontStyle,
                              native.m_Font};
    return CreateManagedArrayFromBuffer(values, 7, mono_get_int32_class());
}

// The state index is clamped into range, so a state of -1 reads state 0 and a state past the end
// reads the last one.
ColorRGBAf GUIStyleTestHooks_NativeTextColor(MonoObject* style, int32_t state)
{
    return NativeStyle(style).m_States[std::clamp(state, 0, kStyleStateCount - 1)].textColor;
}

// Content offset, clip offset, then fixed width and height, as six floats.
MonoArray* GUIStyleTestHooks_NativeFloats(MonoObject* style)
{
    const GUIStyle& native = NativeStyle(style);
    const float values[] = {native.m_ContentOffset.x, native.m_ContentOffset.y, native.m_ClipOffset.x,
                            native.m_ClipOffset.y,    native.m_FixedWidth,      native.m_FixedHeight};
    return CreateManagedArrayFromBuffer(values, 6, mono_get_single_class());
}

// A glyph-table font whose letters advance 8 pixels and the space 4, with
// lines 15.6 high; made once for the run.
MonoObject* GUIStyleTestHooks_FixedWidthFont()
{
    // Made on the first call and kept by instance ID; each call resolves the ID again and returns
    // the font's managed twin.
    static const InstanceID font = [] {
        Font* made = CreateObjectOfClass<Font>();
        FillFixedWidthFont(*made, 8.0f, 4.0f, Rectf(0.0f, 0.0f, 8.0f, -12.0f), Rectf(0.0f, 0.0f, 0.1f, 0.1f), 15.6f);
        return made->GetInstanceID();
    }();
    return GetManagedTwin(PPtrToObject(font));
}

// A style read from data (no skin around it) gets its native record refreshed
// from the fields read: the second managed offsets, padding, reach padding.
TEST_F(GUIScriptTests, AStyleReadFromDataRefreshesItsNativeRecord)
{
    GameObject& source = NewGameObject("Source");
    MonoBehaviour& written = AddScript(source, "StyledPanel");
    // Fill sets the style on the first panel; its fields are then written out.
    CallStatic("StyledPanel", "Fill", {written.GetInstance()});
    const Testing::Bytes bytes = Testing::WriteFields(written);

    GameObject& target = NewGameObject("Target");
    MonoBehaviour& read = AddScript(target, "StyledPanel");
    // Reading the bytes into a second panel must refresh the native record of the style read.
    ASSERT_TRUE(Testing::ReadFields(read, bytes));
    MonoClass* panelClass = MonoTestEnvironment::Get().ScriptClass("StyledPanel");
    // The style field of the panel that was read in.
    MonoObject* style =
        GetManagedReferenceField(read.GetInstance(), mono_class_get_field_from_name(panelClass, "style"));
    ASSERT_NE(style, nullptr);
    // The values expected here are those Fill set.
    const GUIStyle& native = NativeStyle(style);
    EXPECT_EQ(native.m_Padding.left, 1);
    EXPECT_EQ(native.m_Padding.bottom, 4);
    EXPECT_EQ(native.m_Margin.left, 5);
    EXPECT_EQ(native.m_Margin.bottom, 8);
    EXPECT_EQ(native.m_Border.left, 9);
    EXPECT_EQ(native.m_Alignment, 4);
    EXPECT_EQ(native.m_Clipping, 0);
    EXPECT_EQ(native.m_FixedHeight, 20.0f);
}

class GUIManagedTests : public GUIScriptTests {
protected:
    static void SetUpTestSuite()
    {
        // The style hooks the C# tests call as internal calls.
        static const InternalCall kCalls[] = {
            {"GUIStyleTestHooks::NativeOffsets", &GUIStyleTestHooks_NativeOffsets},
            {"GUIStyleTestHooks::NativeSettings", &GUIStyleTestHooks_NativeSettings},
            {"GUIStyleTestHooks::NativeTextColor", &GUIStyleTestHooks_NativeTextColor},
            {"GUIStyleTestHooks::NativeFloats", &GUIStyleTestHooks_NativeFloats},
            {"GUIStyleTestHooks::FixedWidthFont", &GUIStyleTestHooks_FixedWidthFont},
        };
        // Registered only once per process, although SetUpTestSuite also runs for every derived
        // suite.
        static const bool registered = (RegisterInternalCalls(kCalls), true);
        (void)registered;
    }

    void SetUp() override
    {
        GUIScriptTests::SetUp();
        // The skin script must exist before the C# tests make skins with new.
        ASSERT_NE(SkinScript(), nullptr);
    }

    // The script asset of the skin class, known to the script manager so that
    // skins can be made with new in the C# tests; made once for the run.
    static MonoScript* SkinScript()
    {
        // Made once; when creation fails the error is reported and no script is added to the
        // manager.
        static MonoScript* script = [] {
            std::string error;
            MonoScript* made = CreateScriptObjectAssetForClassName("VeltoEngine.GUISkin", error);
            EXPECT_NE(made, nullptr) << error;
            if (made != nullptr)
                MonoTestEnvironment::Get().Manager().AddScript(made);
            return made;
        }();
        return script;
    }

    // Calls a static two-argument GUISkinRecords method with the skin and a style name and returns
    // its text, or "<threw>" so a failing comparison shows the throw.
    static std::string CallRecords(const char* method, MonoBehaviour& skin, const char* styleName)
    {
        MonoClass* klass = MonoTestEnvironment::Get().ScriptClass("GUISkinRecords");
        MonoMethod* describe = mono_class_get_method_from_name(klass, method, 2);
        void* arguments[] = {skin.GetInstance(), CreateManagedString(styleName)};
        MonoObject* exception = nullptr;
        MonoObject* result = InvokeManagedMethod(describe, nullptr, arguments, &exception);
        return exception == nullptr ? ManagedStringToString(reinterpret_cast<MonoString*>(result)) : "<threw>";
    }
};

TEST_F(GUIManagedTests, ASkinReadFromDataHasNativeRecordsEqualToItsFields)
{
    // A skin behaviour with fields assigned by path, so it can be written and read back.
    MonoBehaviour* source = CreateObjectOfClass<MonoBehaviour>();
    source->SetScript(PPtr<MonoScript>(SkinScript()));
    const struct {
        const char* path;
        std::vector<std::string> words;
    } fields[] = {
        {"m_Button.border", {"6", "6", "4", "4"}},
        {"m_Button.m_Padding", {"1", "2", "3", "5"}},
        {"m_Button.m_Normal.m_TextColor", {"0.25", "0.5", "0.75", "1"}},
        {"m_Button.alignment", {"4"}},
        {"m_Button.m_FixedHeight", {"30"}},
        {"m_CustomStyles.1.m_Name", {"hud"}},
        {"m_CustomStyles.1.m_Margin", {"7", "8", "9", "10"}},
    };
    // Each path is assigned from text words; a failure stops the test with the error.
    for (const auto& field : fields) {
        std::string error;
        ASSERT_TRUE(AssignScriptField(*source, field.path, field.words, nullptr, nullptr, error)) << error;
    }
    const Bytes bytes = WriteFields(*source);
    MonoBehaviour* read = CreateObjectOfClass<MonoBehaviour>();
    ASSERT_TRUE(ReadFields(*read, bytes));
    ASSERT_NE(read->GetInstance(), nullptr);
    const std::string button = "border 6 6 4 4, padding 1 2 3 5, margin 0 0 0 0, "
                               "text RGBA(0.250, 0.500, 0.750, 1.000), alignment 4, fixed height 30";
    // The managed fields and the native record of the button must give the same text.
    EXPECT_EQ(CallRecords("Managed", *read, "button"), button);
    EXPECT_EQ(CallRecords("Native", *read, "button"), button);
    const std::string hud = "border 0 0 0 0, padding 0 0 0 0, margin 7 8 9 10, "
                            "text RGBA(0.000, 0.000, 0.000, 1.000), alignment 0, fixed height 0";
    // The custom style named "hud" is looked up as "HUD"; both views must match its fields, with
    // defaults in the fields not set.
    EXPECT_EQ(CallRecords("Managed", *read, "HUD"), hud);
    EXPECT_EQ(CallRecords("Native", *read, "HUD"), hud);
    // The objects are destroyed immediately, the read one first.
    DestroyObjectImmediately(read);
    DestroyObjectImmediately(source);
}

// Suites whose tests are written in C# and run inside this fixture.
VELTO_MANAGED_TEST_F(GUIManagedTests, EventTests)
VELTO_MANAGED_TEST_F(GUIManagedTests, GUIContentTests)
VELTO_MANAGED_TEST_F(GUIManagedTests, GUIClipScriptTests)
VELTO_MANAGED_TEST_F(GUIManagedTests, GUIUtilityTests)
VELTO_MANAGED_TEST_F(GUIManagedTests, GUIStyleTests)
VELTO_MANAGED_TEST_F(GUIManagedTests, GUISkinTests)
VELTO_MANAGED_TEST_F(GUIManagedTests, GUIControlTests)
VELTO_MANAGED_TEST_F(GUIManagedTests, AutoLayoutTests)
VELTO_MANAGED_TEST_F(GUIManagedTests, GUIToggleTests)
VELTO_MANAGED_TEST_F(GUIManagedTests, GUIWindowTests)
VELTO_MANAGED_TEST_F(GUIManagedTests, GUISliderTests)
VELTO_MANAGED_TEST_F(GUIManagedTests, GUIScrollAreaTests)

// The tests' process-wide copy buffer, emptied, in place of the platform's.
std::string& TestCopyBuffer()
{
    // Static, so every reader in the process shares it.
    static std::string buffer;
    return buffer;
}

// The Linux player's facts with the tests' own copy buffer, emptied when made.
class TestCopyBufferFacts : public LinuxPlatformFacts {
public:
    // Emptied each time a facts object is made, so each test starts with an empty buffer.
    TestCopyBufferFacts() { TestCopyBuffer().clear(); }
    std::string GetCopyBuffer() override { return TestCopyBuffer(); }
    void SetCopyBuffer(const std::string& text) override { TestCopyBuffer() = text; }
};

// Text editing with a process-wide copy buffer of its own.
class TextEditingManagedTests : public GUIScriptTests {
protected:
    // The facts are installed after the base setup and removed before the base teardown.
    void SetUp() override
    {
        GUIScriptTests::SetUp();
        m_InstalledFacts = std::make_unique<Testing::ScopedPlatformFacts>(m_Facts);
    }
    void TearDown() override
    {
        m_InstalledFacts.reset();
        GUIScriptTests::TearDown();
    }
    // Declared before the scope that installs it, so it outlives that scope when the fixture is
    // destroyed.
    TestCopyBufferFacts m_Facts;
    std::unique_ptr<Testing::ScopedPlatformFacts> m_InstalledFacts;
};

// C# text editing tests that copy and paste through the test buffer.
VELTO_MANAGED_TEST_F(TextEditingManagedTests, TextEditingStateTests)

// ---- Text fields: a fake on-screen keyboard and a fixed-width font ----

// What the text fields opened last and what the keyboard holds now.
struct FakeKeyboard {
    // Counts every OpenKeyboard call.
    int opens = 0;
    // The text the field passed when opening the keyboard.
    std::string openedText;
    bool multiline = false;
    bool secure = false;
    std::string text;
    // Set by the tests through SetKeyboard; reset to false on each open.
    bool done = false;
};

// Shared by the static hooks and the facts; SetUp resets it for each test.
FakeKeyboard g_FakeKeyboard;
// Set for the life of each text field test and read by WasLaidOut.
Font* g_TextFieldFont = nullptr;

// Lets the C# tests type into the keyboard and mark it done.
void TextFieldTestHooks_SetKeyboard(MonoString* text, ScriptingBool done)
{
    g_FakeKeyboard.text = ManagedStringToString(text);
    g_FakeKeyboard.done = done != 0;
}

int32_t TextFieldTestHooks_KeyboardOpens()
{
    return g_FakeKeyboard.opens;
}

MonoString* TextFieldTestHooks_LastOpenedText()
{
    return CreateManagedString(g_FakeKeyboard.openedText);
}

ScriptingBool TextFieldTestHooks_LastOpenedSecure()
{
    return g_FakeKeyboard.secure ? 1 : 0;
}

ScriptingBool TextFieldTestHooks_LastOpenedMultiline()
{
    return g_FakeKeyboard.multiline ? 1 : 0;
}

// Empties the text layout cache so that WasLaidOut can tell what is laid out after this call.
void TextFieldTestHooks_ForgetLaidOutTexts()
{
    TextMeshGenerator2::ClearCache();
}

// True when a style laid the text out (to draw or measure it) since the last
// forget: looking it up again then finds it in the cache.
ScriptingBool TextFieldTestHooks_WasLaidOut(MonoString* text)
{
    // The string's characters are read in place, with the length taken from the managed string.
    UTF16String view;
    int32_t length = 0;
    view.text = GetManagedStringChars(text, length);
    view.length = length;
    const size_t before = TextMeshGenerator2::GetCacheSize();
    // Looks the text up with the test font and the fixed arguments shown; a lookup that adds
    // nothing to the cache found it already there.
    TextMeshGenerator2::Get(view, g_TextFieldFont, TextMeshGenerator2::kAnyAlignment, 0.0f, 16.0f, 0, 0);
    return TextMeshGenerator2::GetCacheSize() == before ? 1 : 0;
}

// The tests' copy buffer and the fake keyboard in place of the platform's.
class FakeKeyboardFacts final : public TestCopyBufferFacts {
public:
    // Records what the field opened with and starts the keyboard text as the opened text, not
    // done.
    void OpenKeyboard(int, bool, bool multiline, bool secure, bool, const std::string& text,
        const std::string&) override
    {
        ++g_FakeKeyboard.opens;
        g_FakeKeyboard.openedText = text;
        g_FakeKeyboard.multiline = multiline;
        g_FakeKeyboard.secure = secure;
        g_FakeKeyboard.text = text;
        g_FakeKeyboard.done = false;
    }
    std::string GetKeyboardText() override { return g_FakeKeyboard.text; }
    bool IsKeyboardDone() override { return g_FakeKeyboard.done; }
};

// The managed GUI's text fields and the style-measured text editing, with a
// fake keyboard, a copy buffer and a font whose letters advance 8 pixels, the
// space 4, in lines 16 high.
class TextFieldManagedTests : public GUIManagedTests {
protected:
    // The style hooks first, then the text field hooks.
    static void SetUpTestSuite()
    {
        GUIManagedTests::SetUpTestSuite();
        static const InternalCall kCalls[] = {
            {"TextFieldTestHooks::SetKeyboard", &TextFieldTestHooks_SetKeyboard},
            {"TextFieldTestHooks::KeyboardOpens", &TextFieldTestHooks_KeyboardOpens},
            {"TextFieldTestHooks::LastOpenedText", &TextFieldTestHooks_LastOpenedText},
            {"TextFieldTestHooks::LastOpenedSecure", &TextFieldTestHooks_LastOpenedSecure},
            {"TextFieldTestHooks::LastOpenedMultiline", &TextFieldTestHooks_LastOpenedMultiline},
            {"TextFieldTestHooks::ForgetLaidOutTexts", &TextFieldTestHooks_ForgetLaidOutTexts},
            {"TextFieldTestHooks::WasLaidOut", &TextFieldTestHooks_WasLaidOut},
        };
        // Registered only once per process, as for the style hooks.
        static const bool registered = (RegisterInternalCalls(kCalls), true);
        (void)registered;
    }

    void SetUp() override
    {
        GUIManagedTests::SetUp();
        // The keyboard state is reset before each test.
        g_FakeKeyboard = FakeKeyboard();
        m_InstalledFacts = std::make_unique<Testing::ScopedPlatformFacts>(m_Facts);
        g_TextFieldFont = CreateObjectOfClass<Font>();
        Testing::FillFixedWidthFont(*g_TextFieldFont, 8.0f, 4.0f, Rectf(0.0f, -2.0f, 8.0f, -12.0f),
                                    Rectf(0.0f, 0.0f, 0.1f, 0.1f), 16.0f);
        // Makes the test font the builtin font while the test runs.
        m_BuiltinFont.emplace(g_TextFieldFont);
    }

    void TearDown() override
    {
        // The layout cache is emptied and the builtin-font scope dropped before the font they
        // refer to is destroyed.
        TextMeshGenerator2::ClearCache();
        m_BuiltinFont.reset();
        DestroyObjectImmediately(g_TextFieldFont);
        g_TextFieldFont = nullptr;
        // The platform facts are removed before the base teardown.
        m_InstalledFacts.reset();
        GUIManagedTests::TearDown();
    }

    // Installed in SetUp and removed in TearDown.
    FakeKeyboardFacts m_Facts;
    std::unique_ptr<Testing::ScopedPlatformFacts> m_InstalledFacts;
    // Optional, because the font it installs is made only in SetUp.
    std::optional<Testing::ScopedBuiltinFont> m_BuiltinFont;
};

// C# suites for text fields and for text editing measured with styles.
VELTO_MANAGED_TEST_F(TextFieldManagedTests, TextFieldTests)
VELTO_MANAGED_TEST_F(TextFieldManagedTests, TextEditingStyleTests)

} // namespace
} // namespace Velto::Testing
