#pragma once
#include "Runtime/Misc/ScreenManager.h"

namespace Velto {

// The screen manager of the touch-screen player: the resolution follows the
// orientation (portrait is taller than wide, landscape wider than tall), every
// change is handed to rendering and remembered in the preferences store, and
// the refresh rate is 60 Hz.
class ScreenManagerIPhone : public ScreenManager {
public:
    // Lays width and height out for the current orientation; the fullscreen
    // flag and refresh rate are ignored. Always true.
    bool SetResolution(int width, int height, bool fullscreen, int refreshRate) override;
    void GetCurrentResolution(int& width, int& height, int& refreshRate) const override;
    // Orientations above 5 and the current one change nothing; any other
    // re-lays the current size out for the new orientation.
    void SetOrientation(int orientation) override;
};

} // namespace Velto
