#pragma once
#include "PlatformDependent/LinuxPlayer/ScreenScale.h"
#include "PlatformDependent/LinuxPlayer/TouchInput.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace Velto::Testing {

// Touch input ready for a test: an input manager in its slot, a 320 x 480
// pixel screen at scale 1 and a reset touch table; GUIEvents() are the GUI
// events the mouse emulation queued in the latest flush.
class TouchInputTest : public testing::Test {
protected:
    TouchInputTest()
    {
        SetManagerByIndex(kInputManagerSlot, m_Input.Get());
        CreateScreenManager();
        GetScreenManager()->SetScreenSize(320, 480);
        SetScreenScale(1.0f);
        ResetTouchInput();
    }
    ~TouchInputTest() override
    {
        DestroyScreenManager();
        SetManagerByIndex(kInputManagerSlot, nullptr);
        SetScreenScale(1.0f);
    }

    static std::vector<InputEvent> GUIEvents()
    {
        const std::span<const InputEvent> events = GetQueuedGUIMouseEvents();
        return std::vector<InputEvent>(events.begin(), events.end());
    }
    InputManager& Input() { return *m_Input.Get(); }

    ObjectModelReady m_Ready;
    ScopedObject<InputManager> m_Input = ScopedObject<InputManager>::Create();
};

// The touches scripts read this frame, in order.
inline std::vector<Touch> CurrentTouches()
{
    std::vector<Touch> touches;
    Touch touch;
    for (int i = 0; GetTouch(i, touch); ++i)
        touches.push_back(touch);
    return touches;
}

} // namespace Velto::Testing
