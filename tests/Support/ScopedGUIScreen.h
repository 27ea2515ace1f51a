#pragma once
#include "Runtime/GUI/GUIScreen.h"

namespace Velto::Testing {

// A screen of a fixed size for the GUI's repaint while it lives; then the
// screen installed before comes back.
class ScopedGUIScreen final : public GUIScreen {
public:
    ScopedGUIScreen(int width, int height)
        : m_Width(width)
        , m_Height(height)
        , m_Previous(IsNullGUIScreenInstalled() ? nullptr : &GetGUIScreen())
    {
        SetGUIScreen(this);
    }
    ~ScopedGUIScreen() override { SetGUIScreen(m_Previous); }
    ScopedGUIScreen(const ScopedGUIScreen&) = delete;
    ScopedGUIScreen& operator=(const ScopedGUIScreen&) = delete;

    const char* GetName() const override { return "fixed test screen"; }
    void GetScreenSize(int& outWidth, int& outHeight) override
    {
        outWidth = m_Width;
        outHeight = m_Height;
    }

private:
    int m_Width;
    int m_Height;
    GUIScreen* m_Previous;
};

} // namespace Velto::Testing
