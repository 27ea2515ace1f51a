#pragma once
#include "Runtime/Utilities/Rect.h"

namespace Velto {

// The system's own keyboard behind the on-screen keyboard (KeyboardDelegate):
// brought up when one of its text views becomes the first responder and taken
// down when it resigns. The SDL input translator installs SDL text input
// (SdlInputTranslator::InstallSystemKeyboard); until then, and in a headless
// run, NullSystemKeyboard answers. Main thread only.
class SystemKeyboard {
public:
    virtual ~SystemKeyboard() = default;

    // inputFrame: the frame of the view taking the typing, view points.
    virtual void Show(const Rectf& inputFrame) = 0;
    virtual void Hide() = 0;
};

// Never null: the installed keyboard or NullSystemKeyboard.
SystemKeyboard& GetSystemKeyboard();
// Installs the keyboard (not owned; it outlives every call); null brings back
// NullSystemKeyboard.
void SetSystemKeyboard(SystemKeyboard* keyboard);

} // namespace Velto
