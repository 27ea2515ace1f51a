#pragma once

namespace Velto {

// Bits of the allowed-orientation mask: orientation k (1-4) is 1 << (k - 1).
enum ScreenOrientationBits : int {
    kAllowPortrait = 1,
    kAllowPortraitUpsideDown = 2,
    kAllowLandscapeLeft = 4,
    kAllowLandscapeRight = 8,
};

// Screen orientations: 1-4 fixed, 5 automatic rotation within the allowed mask.
enum ScreenOrientation : int {
    kOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5,
};

// The one object that knows the screen: its size in pixels, the orientation
// the view is laid out in, the orientation the game asks for, the
// orientations automatic rotation may use, and the cursor flags of desktop
// players. This base is platform-neutral (a headless screen); the platform
// facts (PlatformFacts) make the screen manager of their platform. Main
// thread only.
class ScreenManager {
public:
    ScreenManager() = default;
    virtual ~ScreenManager() = default;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // ---- Virtual operations (the base does what a headless screen would) ----
    virtual bool SetResolution(int width, int height, bool fullscreen, int refreshRate) { return false; }
    virtual void GetCurrentResolution(int& width, int& height, int& refreshRate) const
    {
        width = m_Width;
        height = m_Height;
        refreshRate = 0;
    }
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool show) {}
    virtual bool GetLockCursor() const { return false; }
    virtual void SetLockCursor(bool lock) {}
    virtual int GetWidth() const { return m_Width; }
    virtual int GetHeight() const { return m_Height; }
    virtual bool IsFullScreen() const { return m_IsFullscreen; }
    virtual int GetOrientation() const { return m_ScreenOrientation; }
    virtual void SetOrientation(int orientation) { m_ScreenOrientation = orientation; }
    virtual void SetScreenSize(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }

    // ---- Orientation the game asks for, and what automatic rotation may use ----
    void SetAllowedOrientation(int bit, bool allowed)
    {
        m_AllowedOrientations = allowed ? (m_AllowedOrientations | bit) : (m_AllowedOrientations & ~bit);
    }
    int GetAllowedOrientations() const { return m_AllowedOrientations; }
    bool IsOrientationAllowed(int bit) const { return (m_AllowedOrientations & bit) != 0; }
    int GetRequestedOrientation() const { return m_RequestedOrientation; }
    void SetRequestedOrientation(int orientation) { m_RequestedOrientation = orientation; }

    // ---- Pointer and cursor ----
    // Stores the flag, then re-applies the cursor's visibility.
    void SetPointerInsideScreen(bool inside)
    {
        m_IsPointerInsideScreen = inside;
        SetShowCursor(GetShowCursor());
    }
    bool GetPointerInsideScreen() const { return m_IsPointerInsideScreen; }
    // A cleared cursor state also releases the cursor lock.
    void SetCursorState(bool state)
    {
        m_CursorState = state;
        if (!state)
            SetLockCursor(false);
    }
    bool GetCursorState() const { return m_CursorState; }

protected:
    bool m_CursorState = true;
    bool m_IsPointerInsideScreen = false;
    bool m_IsFullscreen = false;
    int m_Width = 0;
    int m_Height = 0;
    int m_AllowedOrientations = 0;
    int m_ScreenOrientation = kPortrait;
    int m_RequestedOrientation = kOrientationUnknown;
};

// The screen manager, or null outside CreateScreenManager .. DestroyScreenManager.
ScreenManager* GetScreenManager();
// Creates the platform's screen manager (the headless base when the platform
// facts make none) and makes it the global one (engine initialisation);
// replaces any earlier one.
void CreateScreenManager();
// Deletes it and clears the global (engine shutdown).
void DestroyScreenManager();

} // namespace Velto
