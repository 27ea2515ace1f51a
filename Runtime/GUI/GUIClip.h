#pragma once
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"

#include <vector>

// The clip stack of the OnGUI call that runs: nested clipping rectangles
// (groups, scroll views, windows), the GUI matrix that scales, rotates or moves
// the whole GUI, and the mouse position of the current event. Every change of
// the stack or the matrix re-expresses the event's mouse position and delta in
// the innermost clip's coordinates and, during a repaint, loads the device
// projection and the clip texture matrix under which GUI geometry given in
// those coordinates lands on the right screen pixels. Coordinates are GUI
// pixels (origin top left, y down). One state for the run, main thread only.
namespace Velto {

struct InputEvent;
class Texture2D;

// One level of the stack.
struct GUIClipEntry {
    Rectf rect;             // absolute GUI coordinates, before the GUI matrix
    Vector2f scrollOffset;  // the content origin relative to the rect's top left
    Vector2f renderOffset;  // subtracted from the rect's position for drawing
};

namespace GUIClip {

// Starts a fresh stack for an OnGUI call: identity matrix, the root entry.
void Begin(InputEvent& event, int eventType);
// Ends it; an unbalanced stack is logged (not for types 11 and 12).
void End(int eventType);
void EndThroughException();
void Push(InputEvent& event, int eventType, const Rectf& screenRect, Vector2f scrollOffset,
          const Vector2f& renderOffset, bool resetOffset);
void Pop(InputEvent& event, int eventType);
// A matrix that cannot be inverted is logged and ignored.
void SetMatrix(InputEvent& event, int eventType, const Matrix4x4f& matrix);
const Matrix4x4f& GetMatrix();
// Absolute GUI coordinates to the top entry's, and back; zeros on an empty stack.
Vector2f ClipPoint(const Vector2f& absolute);
Vector2f UnclipPoint(const Vector2f& point);
Rectf UnclipRect(const Rectf& rect);
// The mouse lies inside the top entry.
bool IsEnabled();
Vector2f GetAbsoluteMousePosition();
// The stack, top last (for tests and drawing).
const std::vector<GUIClipEntry>& GetStack();
// The top entry's visible area in its own coordinates.
const Rectf& GetVisibleRect();

} // namespace GUIClip

// The rounding of clip positions: v + 0.5, less the largest float below 1 when
// negative, truncated; all in 32-bit floats (-1.5 gives -2, -0.5 gives 0).
int GUIClipNearest(float value);

// Loads the built-in matrix "_GUIClipTextureMatrix" that maps the visible
// rect onto the opaque interior of the 16-texel clip texture. An empty axis
// maps onto the transparent ring, so everything is clipped.
void SetGUIClipTextureMatrix(const Rectf& visibleRect);

// Makes the GUI clip texture once: 16 x 16 alpha texels, a transparent outer
// ring around an opaque interior, nearest filtering, clamped. Publishes it as
// the global shader texture "_GUIClipTexture" whose coordinates are generated
// from eye-space positions through "_GUIClipTextureMatrix", so the GUI
// shaders that multiply by its alpha show only the visible rect loaded by
// SetGUIClipTextureMatrix. Later calls only publish it again when the shader
// system started again since. Main thread, with the device created.
void SetupGUIClipTexture();
// The clip texture, or null before SetupGUIClipTexture made it.
Texture2D* GetGUIClipTexture();

// Engine start-up and shutdown.
void InitGUIClip();
void CleanupGUIClip();

} // namespace Velto
