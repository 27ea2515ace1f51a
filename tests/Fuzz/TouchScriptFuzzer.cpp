// libFuzzer target: arbitrary bytes as a touch script, parsed and replayed
// through the touch tracker into the touch table, frame by frame as the
// player does. Bad lines must end in reported errors, never a crash; the
// events kept must keep the script's rules (frames never decrease, fingers in
// range) whatever the text.
#include "PlatformDependent/LinuxPlayer/ScreenScale.h"
#include "PlatformDependent/LinuxPlayer/TouchInput.h"
#include "PlatformDependent/LinuxPlayer/TouchScript.h"
#include "PlatformDependent/LinuxPlayer/TouchTracker.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "SerializedFileInspector.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Velto;
    static const bool ready = [] {
        SetConsoleStreamOverride(std::fopen("/dev/null", "w"));
        InitializeObjectModelForTools();
        // The input manager, a 320 x 480 screen at scale 1: the player's set-up.
        SetManagerByIndex(kInputManagerSlot, CreateObjectOfClass<InputManager>());
        CreateScreenManager();
        GetScreenManager()->SetScreenSize(320, 480);
        SetScreenScale(1.0f);
        return true;
    }();
    (void)ready;
    TouchScript script;
    ParseTouchScript(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", script);
    uint32_t lastFrame = 0;
    for (const TouchScriptEvent& event : script.events) {
        if (event.frame < lastFrame || event.finger < 0 || event.finger > 1000000)
            std::abort();
        lastFrame = event.frame;
    }

    ResetTouchInput();
    TouchTracker tracker;
    std::vector<uint32_t> frames;
    for (const TouchScriptEvent& event : script.events) {
        if (frames.empty() || frames.back() != event.frame)
            frames.push_back(event.frame);
    }
    TouchScriptReplayer replayer(std::move(script), tracker);
    for (const uint32_t frame : frames) {
        replayer.DeliverFrame(frame, frame / 30.0);
        FlushTouchInput();
    }
    if (!replayer.IsFinished())
        std::abort();
    tracker.CancelAll(lastFrame / 30.0 + 1.0);
    FlushTouchInput();
    return 0;
}
