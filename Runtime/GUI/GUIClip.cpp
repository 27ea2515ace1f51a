/*
 * Keeps one clip state for the running OnGUI call: a stack of clip entries over a root that
 * reaches far beyond the screen, the GUI matrix with its inverse, and the event's absolute mouse
 * positions. Begin resets the state, Push and Pop nest clips, and SetMatrix replaces the matrix.
 * Each of these ends in Apply, which rewrites the event's mouse position and delta in the top
 * entry's coordinates, records whether the mouse is inside it and the visible rect, and loads the
 * device projection for event type 7. The clip texture and its matrix mask drawing to that visible
 * rect.
 */
#include "Runtime/GUI/GUIClip.h"

#include "External/shadertext/Library/properties.h"
#include "External/shadertext/Library/texenv.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GUI/GUIScreen.h"
#include "Runtime/GUI/InputEvent.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace Velto {

namespace {

// The root entry spans far beyond any screen; its content origin is the
// screen origin.
constexpr Rectf kRootRect(-10000.0f, -10000.0f, 40000.0f, 40000.0f);
// The root's scroll cancels its position, -10000 + 10000 = 0 on each axis, so root coordinates
// equal absolute ones.
constexpr Vector2f kRootScroll(10000.0f, 10000.0f);
// The clip texture's opaque interior: texels 1..14 of 16.
constexpr float kClipTextureScale = 0.875f;
// One texel of 16 is 0.0625 and 14 texels are 0.875, so a visible rect maps onto coordinates
// 0.0625..0.9375, the opaque interior.
constexpr float kClipTextureBorder = 0.0625f;
constexpr int kClipTextureSize = 16;

// State shared by every clip call; InitGUIClip and CleanupGUIClip replace it with a
// default-constructed copy, which empties the stack.
struct GUIClipState {
    std::vector<GUIClipEntry> stack;
    Matrix4x4f matrix = Matrix4x4f::identity;
    Matrix4x4f inverseMatrix = Matrix4x4f::identity;
    Vector2f absoluteMousePosition{0.0f, 0.0f};
    // The absolute position before the event's delta; Apply maps it too, so the delta can be
    // expressed in clip coordinates.
    Vector2f lastAbsoluteMousePosition{0.0f, 0.0f};
    Rectf visibleRect{0.0f, 0.0f, 0.0f, 0.0f};
    // Whether the mouse lay inside the top entry at the last Apply.
    bool enabled = false;
};

GUIClipState g_Clip;

// The clip texture lives as long as the built-in textures; only its
// reference is kept here.
PPtr<Texture2D> g_ClipTexture;

// Opaque inside, a transparent ring of one texel.
void WriteClipTexel(uint8_t* pixel, int x, int y, int, int width, int height)
{
    // For 16 texels, x or y equal to 0 or 15 is the ring, so texels 1..14 stay opaque on both
    // axes.
    const bool ring = x == 0 || y == 0 || x == width - 1 || y == height - 1;
    pixel[0] = ring ? 0 : 255;
}

bool IsUsedOrIgnored(int eventType)
{
    // For these two types End pops one entry at any depth and never logs an imbalance.
    return eventType == 11 || eventType == 12;
}

Vector2f ProjectPoint(const Matrix4x4f& m, const Vector2f& p)
{
    Vector3f result;
    // PerspectiveMultiplyPoint3 divides by w, so a GUI matrix with a projective part still maps
    // points; GUI points lie at z = 0.
    PerspectiveMultiplyPoint3(m, Vector3f(p.x, p.y, 0.0f), result);
    return Vector2f(result.x, result.y);
}

Vector2f ContentOrigin(const GUIClipEntry& entry)
{
    // The top entry's content origin in absolute coordinates; the root gives (0, 0).
    return Vector2f(entry.rect.x + entry.scrollOffset.x, entry.rect.y + entry.scrollOffset.y);
}

bool ContainsHalfOpen(const Rectf& rect, const Vector2f& p)
{
    // Left and top edges count as inside, right and bottom as outside, so two clips that touch
    // never both contain a point.
    return p.x >= rect.x && p.x < rect.x + rect.width && p.y >= rect.y && p.y < rect.y + rect.height;
}

// The device draws the top entry's coordinates at screen pixels
// GUI matrix x (p + (px, py) + scroll offset).
void LoadDeviceProjection(const GUIClipEntry& top)
{
    if (!IsGfxDeviceCreated())
        return;
    int screenWidth = 0;
    int screenHeight = 0;
    GetGUIScreen().GetScreenSize(screenWidth, screenHeight);
    if (screenWidth <= 0 || screenHeight <= 0)
        return;   // no screen to draw on
    // Rounded to whole pixels: a width of 99.5 becomes 100.
    const float width = std::floor(top.rect.width + 0.5f);
    const float height = std::floor(top.rect.height + 0.5f);
    // The clip's pixel origin is its position less the render offset, snapped with GUIClipNearest;
    // 10.5 with a zero offset gives 11.
    const float px = static_cast<float>(GUIClipNearest(top.rect.x - top.renderOffset.x));
    const float py = static_cast<float>(GUIClipNearest(top.rect.y - top.renderOffset.y));
    // Scaling by width / screen width here and an ortho span of width below cancel out, so one
    // unit after the GUI matrix covers one screen pixel; with width 200 on an 800 screen, 0.25
    // times 2/200 gives 2/800 of the view.
    const float sx = width / static_cast<float>(screenWidth);
    const float sy = height / static_cast<float>(screenHeight);

    // The pixel origin passes through the GUI matrix, so scaling or rotating the GUI moves the
    // whole clip with it.
    const Vector2f q = ProjectPoint(g_Clip.matrix, Vector2f(px, py));
    Matrix4x4f placement;
    placement.SetTranslate(Vector3f(q.x * sx, q.y * sy, 0.0f));
    placement.Scale(Vector3f(sx, sy, 1.0f));

    // The viewport covers the whole screen; the clip texture masks drawing to the visible rect.
    SetDeviceViewportRect(Rectf(0.0f, 0.0f, static_cast<float>(screenWidth), static_cast<float>(screenHeight)));
    SetGUIClipTextureMatrix(g_Clip.visibleRect);

    // The ortho window starts at the visible rect's corner (minus the scroll offset), mapped
    // through the GUI matrix and scaled like the placement.
    Vector2f u = ProjectPoint(g_Clip.matrix, Vector2f(-top.scrollOffset.x, -top.scrollOffset.y));
    u.x *= sx;
    u.y *= sy;
    Matrix4x4f placed;
    MultiplyMatrices4x4(placement, g_Clip.matrix, placed);
    // A clip without width or height shows nothing (the clip texture matrix
    // maps it onto the transparent ring); a unit extent keeps the projection
    // free of the division by zero.
    const float extentX = width > 0.0f ? width : 1.0f;
    const float extentY = height > 0.0f ? height : 1.0f;
    Matrix4x4f ortho;
    // Bottom and top are passed swapped, so y grows downward as GUI coordinates do.
    ortho.SetOrtho(u.x, u.x + extentX, u.y + extentY, u.y, -1.0f, 100.0f);
    Matrix4x4f projection;
    MultiplyMatrices4x4(ortho, placed, projection);
    ApplyHalfPixelOffsetToOrtho(true, projection);
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(projection);
    // The projection carries the whole placement, so the view matrix stays identity.
    device.SetViewMatrix(Matrix4x4f::identity);
}

// Re-expresses the event in the top entry's coordinates.
void Apply(InputEvent& event, int eventType)
{
    if (g_Clip.stack.empty())
        return;
    const GUIClipEntry& top = g_Clip.stack.back();
    // Recomputed from the absolute position on every call rather than adjusted from the previous
    // value, so nesting depth does not change the result.
    event.mousePosition = GUIClip::ClipPoint(g_Clip.absoluteMousePosition);
    // The inside test runs on the absolute mouse position mapped through the inverse matrix,
    // because entry rects are stored before the GUI matrix.
    g_Clip.enabled = ContainsHalfOpen(top.rect, ProjectPoint(g_Clip.inverseMatrix, g_Clip.absoluteMousePosition));
    // For event type 6 the delta is left as it came. Otherwise both positions are in clip
    // coordinates: a move from (100, 50) to (110, 50) under identity gives (10, 0) at any depth.
    if (eventType != 6)
        event.delta = event.mousePosition - GUIClip::ClipPoint(g_Clip.lastAbsoluteMousePosition);
    // In the top entry's coordinates, the visible area starts at minus the scroll offset and has
    // the rect's size.
    g_Clip.visibleRect = Rectf(-top.scrollOffset.x, -top.scrollOffset.y, top.rect.width, top.rect.height);
    if (eventType == 7)
        LoadDeviceProjection(top);
}

} // namespace

int GUIClipNearest(float value)
{
    float t = value + 0.5f;
    // Truncation goes toward zero, so taking just under 1 from a negative sum makes it act as a
    // floor: -0.7 gives t = -0.2, then -1.2, then -1, while 2.3 gives 2.8 and then 2.
    if (t < 0.0f)
        t = t - 0.99999994f;
    return static_cast<int>(t);
}

void SetGUIClipTextureMatrix(const Rectf& visibleRect)
{
    if (!IsGfxDeviceCreated())
        return;
    // A zero-size axis maps onto the transparent ring (texture coordinate 0)
    // instead of dividing by zero, which would make every coordinate NaN.
    const float scaleX = visibleRect.width > 0.0f ? kClipTextureScale / visibleRect.width : 0.0f;
    const float scaleY = visibleRect.height > 0.0f ? kClipTextureScale / visibleRect.height : 0.0f;
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = scaleX;
    m.Get(1, 1) = scaleY;
    // The offset puts the rect's left edge at the border. With x = -20 and width 200, the scale is
    // 0.004375 and the offset 0.0625 + 0.0875 = 0.15, so x = -20 maps to 0.0625 and x = 180 to
    // 0.9375.
    m.Get(0, 3) = scaleX != 0.0f ? kClipTextureBorder - visibleRect.x * scaleX : 0.0f;
    m.Get(1, 3) = scaleY != 0.0f ? kClipTextureBorder - visibleRect.y * scaleY : 0.0f;
    // The third texture coordinate is a constant 1, whatever the depth.
    m.Get(2, 2) = 0.0f;
    m.Get(2, 3) = 1.0f;
    m.Get(3, 3) = 1.0f;
    GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(kShaderMatGUIClipTextureMatrix, m);
}

void SetupGUIClipTexture()
{
    if (!IsGfxDeviceCreated())
        return;
    Texture2D* texture = g_ClipTexture;
    // Null until a creation here succeeds; a failed creation is tried again on the next call.
    if (texture == nullptr) {
        texture = CreateBuiltinTexture(kClipTextureSize, kClipTextureSize, kTexFormatAlpha8, &WriteClipTexel, false,
                                       kTexWrapClamp);
        if (texture == nullptr)
            return;
        // Point filtering keeps the transparent ring from blending into the opaque texels.
        texture->SetFilterMode(kTexFilterPoint);
        g_ClipTexture = texture;
    }
    // The global sheet and the name registry start again with the shader
    // system: publish once per sheet.
    ShaderText::ShaderPropertySheet* globals = ShaderText::g_GlobalProperties;
    // Without a global sheet the texture is kept, and a later call publishes it.
    if (globals == nullptr)
        return;
    const FastPropertyName name = FastPropertyName::LookupOrRegister("_GUIClipTexture");
    // Already bound with this texture and eye-linear generation: nothing to redo. After the shader
    // system starts again the lookup fails, and the binding is set once more.
    if (const ShaderText::TexEnv* published = globals->FindTexEnv(name);
        published != nullptr && published->GetAssignedTextureID() == texture->GetTextureID()
        && published->GetTexGen() == kTexGenEyeLinear)
        return;
    ShaderText::TexEnv* env = globals->SetTexture(name, texture);
    if (env == nullptr)
        return;
    // The environment's coordinate matrix is the built-in matrix that SetGUIClipTextureMatrix
    // loads.
    env->SetMatrixProperty(FastPropertyName::LookupOrRegister("_GUIClipTextureMatrix"));
    env->SetTexGen(kTexGenEyeLinear);
}

Texture2D* GetGUIClipTexture()
{
    return g_ClipTexture;
}

void InitGUIClip()
{
    g_Clip = GUIClipState();
}

void CleanupGUIClip()
{
    g_Clip = GUIClipState();
}

namespace GUIClip {

void Begin(InputEvent& event, int eventType)
{
    // The event arrives in absolute coordinates; subtracting its delta gives the previous
    // position.
    g_Clip.absoluteMousePosition = event.mousePosition;
    g_Clip.lastAbsoluteMousePosition = event.mousePosition - event.delta;
    // Entries left over from an earlier call are dropped.
    g_Clip.stack.clear();
    g_Clip.matrix = Matrix4x4f::identity;
    g_Clip.inverseMatrix = Matrix4x4f::identity;
    g_Clip.stack.push_back(GUIClipEntry{kRootRect, kRootScroll, Vector2f(0.0f, 0.0f)});
    // Under the identity matrix, with the root's content origin at (0, 0), Apply leaves the
    // position and delta as absolute values.
    Apply(event, eventType);
}

void End(int eventType)
{
    std::vector<GUIClipEntry>& stack = g_Clip.stack;
    // A balanced stack holds only the root at this point; for types 11 and 12 one entry is popped
    // whatever the depth, without logging.
    if (stack.size() == 1 || (IsUsedOrIgnored(eventType) && !stack.empty())) {
        stack.pop_back();
        return;
    }
    // Only the top entry is popped; the rest stay until the next Begin clears them.
    if (stack.size() > 1) {
        VELTO_ERROR("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced "
                    "(type:%d)",
                    eventType);
        stack.pop_back();
        return;
    }
    // An empty stack reaches here and has nothing to pop.
    if (!IsUsedOrIgnored(eventType))
        VELTO_ERROR("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced "
                    "(type:%d)",
                    eventType);
}

void EndThroughException()
{
    // Drops every entry without the balance check that End makes.
    g_Clip.stack.clear();
}

void Push(InputEvent& event, int eventType, const Rectf& screenRect, Vector2f scrollOffset,
          const Vector2f& renderOffset, bool resetOffset)
{
    if (g_Clip.stack.empty()) {
        VELTO_ERROR("GUIClip pushing empty stack not allowed.");
        return;
    }
    // Copied, because the push_back below may reallocate the stack.
    const GUIClipEntry parent = g_Clip.stack.back();
    // The child's rect is relative to the parent's content origin: a parent at x 50 with scroll
    // -30 and a child at x 10 gives absolute x 30.
    float x = parent.rect.x + parent.scrollOffset.x + screenRect.x;
    float y = parent.rect.y + parent.scrollOffset.y + screenRect.y;
    float right = x + screenRect.width;
    float bottom = y + screenRect.height;
    // The part cut off on the left goes into the scroll offset, so content keeps its place: x 30
    // under a parent at 50 adds -20 to the scroll and sets x to 50.
    if (x < parent.rect.x) {
        scrollOffset.x += x - parent.rect.x;
        x = parent.rect.x;
    }
    if (y < parent.rect.y) {
        scrollOffset.y += y - parent.rect.y;
        y = parent.rect.y;
    }
    // Right and bottom are clamped to the parent and kept at or past the left and top, so width
    // and height are never negative.
    right = std::max(std::min(right, parent.rect.x + parent.rect.width), x);
    bottom = std::max(std::min(bottom, parent.rect.y + parent.rect.height), y);
    // With resetOffset a new render origin starts at this clip's content origin plus renderOffset;
    // otherwise the parent's offset carries over.
    const Vector2f render = resetOffset ? Vector2f(x + scrollOffset.x + renderOffset.x,
                                                   y + scrollOffset.y + renderOffset.y)
                                        : parent.renderOffset;
    g_Clip.stack.push_back(GUIClipEntry{Rectf(x, y, right - x, bottom - y), scrollOffset, render});
    Apply(event, eventType);
}

void Pop(InputEvent& event, int eventType)
{
    // The root is never popped here; End removes it.
    if (g_Clip.stack.size() <= 1) {
        VELTO_ERROR("Invalid GUIClip stack popping");
        return;
    }
    g_Clip.stack.pop_back();
    Apply(event, eventType);
}

void SetMatrix(InputEvent& event, int eventType, const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    // On failure the previous matrix and inverse stay, so ClipPoint keeps a usable inverse.
    if (!InvertMatrix4x4(matrix, inverse)) {
        VELTO_ERROR("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                    "scale by 0 on Z-axis?");
        return;
    }
    g_Clip.matrix = matrix;
    g_Clip.inverseMatrix = inverse;
    Apply(event, eventType);
}

const Matrix4x4f& GetMatrix()
{
    return g_Clip.matrix;
}

Vector2f ClipPoint(const Vector2f& absolute)
{
    if (g_Clip.stack.empty())
        return Vector2f(0.0f, 0.0f);
    // Through the inverse GUI matrix, then relative to the top entry's content origin.
    return ProjectPoint(g_Clip.inverseMatrix, absolute) - ContentOrigin(g_Clip.stack.back());
}

Vector2f UnclipPoint(const Vector2f& point)
{
    if (g_Clip.stack.empty())
        return Vector2f(0.0f, 0.0f);
    return ProjectPoint(g_Clip.matrix, point) + ContentOrigin(g_Clip.stack.back());
}

Rectf UnclipRect(const Rectf& rect)
{
    if (g_Clip.stack.empty())
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const Vector2f origin = ContentOrigin(g_Clip.stack.back());
    // Moved by the content origin only: the GUI matrix is not applied and the size is kept.
    return Rectf(rect.x + origin.x, rect.y + origin.y, rect.width, rect.height);
}

bool IsEnabled()
{
    return g_Clip.enabled;
}

Vector2f GetAbsoluteMousePosition()
{
    return g_Clip.absoluteMousePosition;
}

const std::vector<GUIClipEntry>& GetStack()
{
    return g_Clip.stack;
}

const Rectf& GetVisibleRect()
{
    return g_Clip.visibleRect;
}

} // namespace GUIClip

} // namespace Velto
