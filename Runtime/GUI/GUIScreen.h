#pragma once
#include "Runtime/Utilities/WarningOnce.h"

namespace Velto {

// What the GUI's repaint asks of the screen above it: the size in pixels it
// projects onto. Start-up installs the screen manager's answer (InstallEngineInterfaces);
// until then NullGUIScreen answers with the render manager's window. Main
// thread only.
class GUIScreen {
public:
    virtual ~GUIScreen() = default;

    // Names the implementation in start-up lines and tests.
    virtual const char* GetName() const = 0;

    // Width and height in pixels; 0 when there is no screen to draw on.
    virtual void GetScreenSize(int& outWidth, int& outHeight) = 0;
};

// Never null: the installed implementation or NullGUIScreen.
GUIScreen& GetGUIScreen();
// Installs the implementation (not owned; it outlives every repaint); null
// brings back the null implementation.
void SetGUIScreen(GUIScreen* screen);
// True while NullGUIScreen answers.
bool IsNullGUIScreenInstalled();

// The answer without a screen manager: the render manager's window (0 x 0
// without a render manager). Logs once, on its first question, that no GUI
// screen is installed.
class NullGUIScreen final : public GUIScreen {
public:
    const char* GetName() const override { return "null GUI screen"; }

    void GetScreenSize(int& outWidth, int& outHeight) override;

private:
    WarningOnce m_Warning;
};

} // namespace Velto
