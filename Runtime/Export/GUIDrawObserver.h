#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Rect.h"

#include <string>

// An observer of what scripts draw with the immediate-mode GUI: every style
// draw and every GUI texture draw the managed API hands to the engine, with
// the GUI matrix and colour it is drawn under. Tests install one to check
// what a screen draws without reading pixels; the player never does.
// Main thread only.
namespace Velto {

struct GUIDrawRecord {
    enum Kind { kStyle, kTexture };
    Kind kind = kStyle;
    Rectf position;                 // in the space of the GUI matrix
    std::string text;               // the content's text (style draws), UTF-8
    InstanceID image = 0;           // the content's image or the drawn texture; 0 none
    const void* style = nullptr;    // the native style record (style draws)
    ColorRGBAf color;               // the GUI colour in force
    bool on = false;                // a style draw's on state (toggles)
    bool enabled = true;            // the GUI enabled flag in force
    Matrix4x4f matrix;              // the GUI matrix in force
};

using GUIDrawListener = void (*)(const GUIDrawRecord& record);

// Installs the listener (null removes it).
void SetGUIDrawListener(GUIDrawListener listener);
GUIDrawListener GetGUIDrawListener();

} // namespace Velto
