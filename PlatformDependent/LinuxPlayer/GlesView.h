#pragma once
#include <cstdint>

namespace Velto {

// Where the surface code's colour buffer goes: the Linux stand-in for the GL
// view and its layer. Bounds are in points; the content scale turns them into
// pixels. Main thread only.
class GlesView {
public:
    virtual ~GlesView() = default;

    virtual float GetBoundsWidth() const = 0;
    virtual float GetBoundsHeight() const = 0;
    // The shell lays the view out again on a rotation (width and height swap).
    virtual void SetBounds(float width, float height) = 0;

    // Pixels per point of the screen the view is on.
    virtual float GetMainScreenScale() const = 0;
    // Whether the view takes a content scale factor (its pixel size then is
    // bounds x factor); without one its pixels are its points.
    virtual bool AcceptsContentScaleFactor() const = 0;
    virtual void SetContentScaleFactor(float scale) = 0;

    // True when the window system shows framebuffer 0 and owns its colour and
    // depth buffers; false when the surface code gives the drawable's colour
    // renderbuffer its storage itself.
    virtual bool HasWindowFramebuffer() const = 0;
    // The drawable's colour format (a GL sized format such as GL_RGBA8_OES).
    virtual void SetDrawableColorFormat(uint32_t format) = 0;
    virtual uint32_t GetDrawableColorFormat() const = 0;
};

} // namespace Velto
