#pragma once
#include "PlatformDependent/LinuxPlayer/SystemKeyboard.h"

namespace Velto {

// The system keyboard of a run without a window: it never shows, so typing
// comes only from the player's own KeyboardDelegate::InsertText calls. Headless
// runs use it by design, so it logs nothing.
class NullSystemKeyboard final : public SystemKeyboard {
public:
    void Show(const Rectf&) override {}
    void Hide() override {}
};

} // namespace Velto
