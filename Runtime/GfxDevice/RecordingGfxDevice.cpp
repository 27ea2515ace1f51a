/*
 * Implements a GfxDevice that renders nothing and instead records each call as a text line, such
 * as "SetTexture(0, 5, 2)", in m_Calls, which CountCalls and CallsNamed search by name. It keeps
 * just enough state for its getters and queries to agree with the calls made before them:
 * matrices, viewport, scissor, unit textures and texgen modes, surfaces, valid texture IDs and
 * fog. Pointers are logged only as null or data, and surfaces and combiners by running numbers, so
 * a log does not depend on addresses. Presenting is handed on to the installed platform surface.
 */
#include "Runtime/GfxDevice/RecordingGfxDevice.h"

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/PlatformSurface.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace Velto {

// A render-texture surface: only its description.
struct RecordingGfxDevice::Surface : RenderSurface {
    // Running number from m_NextSurfaceNumber, shown as surface#N in the log.
    int number;
    // True for surfaces made by CreateColorSurface, false for depth surfaces.
    bool color;
    int textureID;
    int width;
    int height;
    int format;   // RenderTextureFormat, or the depth format
    // Set by SetSurfaceFlags and read back by QueryFlag61; a new surface starts at 0.
    uint32_t flags = 0;
};

struct RecordingGfxDevice::Combiners : TextureCombiners {
    // Running number shown as combiners#N.
    int number;
    // Stage count as created; binding the combiners sets m_UnitsInUse from it, clamped to
    // kMaxUnits.
    int stageCount;
};

namespace {

// Texture IDs are also made on the loading thread, so the log takes writers
// one at a time.
Mutex& CallLogMutex()
{
    // A function-local static is built on first use, and C++ makes that first construction
    // thread-safe, so every thread gets the same mutex.
    static Mutex s_Mutex;
    return s_Mutex;
}

const char* BoolText(bool value)
{
    return value ? "true" : "false";
}

const char* PointerText(const void* pointer)
{
    // Only null or not is logged, so lines do not change from run to run with addresses.
    return pointer != nullptr ? "data" : "null";
}

std::string DescribeProgram(const GpuProgram* program)
{
    if (program == nullptr)
        return "null";
    char text[32];
    std::snprintf(text, sizeof(text), "program(type %d)", program->GetType());
    return text;
}

std::string DescribeCombiners(const TextureCombiners* combiners, int number)
{
    if (combiners == nullptr)
        return "null";
    return "combiners#" + std::to_string(number);
}

// Bytes per pixel of the surface storage the GL devices make.
int ColorSurfaceBytesPerPixel(int format)
{
    // Colour formats 4 to 6 count two bytes per pixel and every other format four; this drives
    // outBytes and the frame's render-texture byte total.
    const bool sixteenBit = format >= 4 && format <= 6;
    return sixteenBit ? 2 : 4;
}

int DepthSurfaceBytesPerPixel(int depthFormat)
{
    if (depthFormat == kDepthFormatNone)
        return 0;
    // No depth gives 0, kDepthFormat16 gives 2 and any other depth format 4.
    return depthFormat == kDepthFormat16 ? 2 : 4;
}

} // namespace

std::string DescribeGfxState(const GfxBlendState& s)
{
    // Each describer writes into a fixed buffer with snprintf, which cuts off longer text instead
    // of running past the buffer.
    char text[192];
    std::snprintf(text, sizeof(text),
        "{srcBlend=%d dstBlend=%d srcBlendAlpha=%d dstBlendAlpha=%d renderTargetWriteMask=%d alphaTest=%d "
        "alphaToMask=%d}",
        s.srcBlend, s.dstBlend, s.srcBlendAlpha, s.dstBlendAlpha, s.renderTargetWriteMask, s.alphaTest, s.alphaToMask);
    return text;
}

std::string DescribeGfxState(const GfxDepthState& s)
{
    char text[64];
    std::snprintf(text, sizeof(text), "{depthWrite=%d depthFunc=%d}", s.depthWrite, s.depthFunc);
    return text;
}

std::string DescribeGfxState(const GfxStencilState& s)
{
    char text[256];
    std::snprintf(text, sizeof(text), "{stencilEnable=%d readMask=%d writeMask=%d front=%d,%d,%d,%d back=%d,%d,%d,%d}",
        s.stencilEnable, s.readMask, s.writeMask, s.stencilFuncFront, s.stencilFailOpFront, s.stencilZFailOpFront,
        s.stencilPassOpFront, s.stencilFuncBack, s.stencilFailOpBack, s.stencilZFailOpBack, s.stencilPassOpBack);
    return text;
}

std::string DescribeGfxState(const GfxRasterState& s)
{
    char text[96];
    std::snprintf(text, sizeof(text), "{cullMode=%d depthBias=%d slopeScaledDepthBias=%g}", s.cullMode, s.depthBias,
        s.slopeScaledDepthBias);
    return text;
}

std::string DescribeColor(const ColorRGBAf& c)
{
    char text[96];
    std::snprintf(text, sizeof(text), "(%g, %g, %g, %g)", c.r, c.g, c.b, c.a);
    return text;
}

std::string DescribeMatrix(const Matrix4x4f& matrix)
{
    std::string text = "[";
    for (int i = 0; i < 16; ++i) {
        char number[24];
        // The first number has no leading space, so the identity reads [1 0 0 0 0 1 ...].
        std::snprintf(number, sizeof(number), i == 0 ? "%g" : " %g", matrix[i]);
        text += number;
    }
    return text + "]";
}

template <class State> std::string DescribeStateObject(const State* state)
{
    // A device state object is described by the source state it was made from, so the log shows
    // the same fields as its Create call.
    return state != nullptr ? DescribeGfxState(state->sourceState) : "null";
}

// ---- Log ----

RecordingGfxDevice::RecordingGfxDevice(int renderer)
    : GfxDevice(renderer, true, false)
{
    // Matrices start as identity, so getters called before any setter return identity; ForgetState
    // marks fog unknown.
    m_World.SetIdentity();
    m_View.SetIdentity();
    m_Projection.SetIdentity();
    ForgetState();
}

RecordingGfxDevice::~RecordingGfxDevice() = default;

void RecordingGfxDevice::Record(const char* format, ...) const
{
    // When recording is off nothing is formatted or stored, though setters still update their
    // state.
    if (!m_Recording)
        return;
    va_list arguments;
    va_start(arguments, format);
    // A va_list can be walked only once, so a copy measures the length and the original writes the
    // text.
    va_list measure;
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // The string is sized to the measured length, and vsnprintf gets one more byte for its
    // terminator, which lands on the string's own end; a negative length from a format error gives
    // an empty line.
    std::string line(static_cast<size_t>(std::max(length, 0)), '\0');
    std::vsnprintf(line.data(), line.size() + 1, format, arguments);
    va_end(arguments);
    // The lock covers only the push, after formatting, so threads do not wait on each other's
    // formatting.
    Mutex::AutoLock lock(CallLogMutex());
    m_Calls.push_back(std::move(line));
}

int RecordingGfxDevice::CountCalls(std::string_view name) const
{
    // Counts by building the same list that CallsNamed returns.
    return static_cast<int>(CallsNamed(name).size());
}

std::vector<std::string> RecordingGfxDevice::CallsNamed(std::string_view name) const
{
    std::vector<std::string> calls;
    for (const std::string& call : m_Calls) {
        // A line's name is the text before its first '(' (the whole line if it has none) and must
        // match exactly: "SetTexture(0, 5, 2)" counts for SetTexture but not for Set or
        // SetTextureParams.
        if (std::string_view(call).substr(0, call.find('(')) == name)
            calls.push_back(call);
    }
    return calls;
}

// ---- State caching ----

void RecordingGfxDevice::ForgetState()
{
    // Only the fog mode is forgotten: kFogUnknown makes the next DisableFog reset mode and density
    // even if fog was already off.
    FogParams().mode = kFogUnknown;
}

void RecordingGfxDevice::InvalidateState()
{
    Record("InvalidateState()");
    ForgetState();
}

void RecordingGfxDevice::ClearCachedBindings()
{
    Record("ClearCachedBindings()");
}

void RecordingGfxDevice::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    Record("Clear(%u, %s, %g, %d)", clearFlags, DescribeColor(color).c_str(), depth, stencil);
}

void RecordingGfxDevice::SetRenderTargetFlip(bool flip)
{
    Record("SetRenderTargetFlip(%s)", BoolText(flip));
}

bool RecordingGfxDevice::QueryFlag6() const
{
    Record("QueryFlag6()");
    // Always false; only the query is logged.
    return false;
}

// ---- Render-state objects ----

const DeviceBlendState* RecordingGfxDevice::CreateBlendState(const GfxBlendState& state)
{
    Record("CreateBlendState(%s)", DescribeGfxState(state).c_str());
    // The Create call is logged even when the cache hands back an existing object for an equal
    // state.
    return m_BlendStates.FindOrCreate(state);
}

const DeviceDepthState* RecordingGfxDevice::CreateDepthState(const GfxDepthState& state)
{
    Record("CreateDepthState(%s)", DescribeGfxState(state).c_str());
    return m_DepthStates.FindOrCreate(state);
}

const DeviceStencilState* RecordingGfxDevice::CreateStencilState(const GfxStencilState& state)
{
    Record("CreateStencilState(%s)", DescribeGfxState(state).c_str());
    return m_StencilStates.FindOrCreate(state);
}

const DeviceRasterState* RecordingGfxDevice::CreateRasterState(const GfxRasterState& state)
{
    Record("CreateRasterState(%s)", DescribeGfxState(state).c_str());
    return m_RasterStates.FindOrCreate(state);
}

void RecordingGfxDevice::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    // A null state object is logged as null.
    Record("SetBlendState(%s, %g)", DescribeStateObject(state).c_str(), alphaRef);
}

void RecordingGfxDevice::SetRasterState(const DeviceRasterState* state)
{
    Record("SetRasterState(%s)", DescribeStateObject(state).c_str());
}

void RecordingGfxDevice::SetDepthState(const DeviceDepthState* state)
{
    Record("SetDepthState(%s)", DescribeStateObject(state).c_str());
}

void RecordingGfxDevice::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    Record("SetStencilState(%s, %d)", DescribeStateObject(state).c_str(), stencilRef);
}

void RecordingGfxDevice::SetInvertedWinding(bool inverted)
{
    Record("SetInvertedWinding(%s)", BoolText(inverted));
}

// ---- Transform ----

void RecordingGfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    if (m_Recording)   // a matrix is described only for a record
        Record("SetWorldMatrix(%s)", DescribeMatrix(matrix).c_str());
    m_World = matrix;
}

void RecordingGfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    if (m_Recording)   // a matrix is described only for a record
        Record("SetViewMatrix(%s)", DescribeMatrix(matrix).c_str());
    m_View = matrix;
    // Setting the view resets the world matrix to identity, so a world matrix must be set after
    // the view it belongs to.
    m_World.SetIdentity();
}

void RecordingGfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    if (m_Recording)   // a matrix is described only for a record
        Record("SetProjectionMatrix(%s)", DescribeMatrix(matrix).c_str());
    m_Projection = matrix;
}

Matrix4x4f RecordingGfxDevice::GetWorldViewMatrix()
{
    Record("GetWorldViewMatrix()");
    Matrix4x4f worldView;
    // Computed afresh from the stored view and world matrices on each call.
    MultiplyMatrices4x4(m_View, m_World, worldView);
    return worldView;
}

const Matrix4x4f& RecordingGfxDevice::GetWorldMatrix() const
{
    Record("GetWorldMatrix()");
    return m_World;
}

const Matrix4x4f& RecordingGfxDevice::GetViewMatrix() const
{
    Record("GetViewMatrix()");
    return m_View;
}

const Matrix4x4f& RecordingGfxDevice::GetProjectionMatrix() const
{
    Record("GetProjectionMatrix()");
    return m_Projection;
}

const Matrix4x4f& RecordingGfxDevice::GetDeviceProjectionMatrix() const
{
    Record("GetDeviceProjectionMatrix()");
    // No renderer-specific adjustment is made: the device projection is the projection as set.
    return m_Projection;
}

void RecordingGfxDevice::SetNormalizationMode(int mode, bool mirrored)
{
    Record("SetNormalizationMode(%d, %s)", mode, BoolText(mirrored));
}

// ---- Fixed-function state ----

void RecordingGfxDevice::SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial)
{
    Record("SetFixedFunctionLighting(%s, %s, %d)", BoolText(on), BoolText(separateSpecular), colorMaterial);
}

void RecordingGfxDevice::SetMaterial(const ColorRGBAf& ambient, const ColorRGBAf& diffuse, const ColorRGBAf& specular,
    const ColorRGBAf& emission, float shininess)
{
    Record("SetMaterial(%s, %s, %s, %s, %g)", DescribeColor(ambient).c_str(), DescribeColor(diffuse).c_str(),
        DescribeColor(specular).c_str(), DescribeColor(emission).c_str(), shininess);
}

void RecordingGfxDevice::SetColor(const ColorRGBAf& color)
{
    Record("SetColor(%s)", DescribeColor(color).c_str());
}

// ---- Viewport and scissor ----

void RecordingGfxDevice::SetViewport(int x, int y, int width, int height)
{
    Record("SetViewport(%d, %d, %d, %d)", x, y, width, height);
    m_Viewport[0] = x;
    m_Viewport[1] = y;
    m_Viewport[2] = width;
    m_Viewport[3] = height;
}

void RecordingGfxDevice::GetViewport(int outViewport[4]) const
{
    Record("GetViewport()");
    std::copy(m_Viewport, m_Viewport + 4, outViewport);
}

void RecordingGfxDevice::SetScissorRect(int x, int y, int width, int height)
{
    Record("SetScissorRect(%d, %d, %d, %d)", x, y, width, height);
    m_Scissor[0] = x;
    m_Scissor[1] = y;
    m_Scissor[2] = width;
    m_Scissor[3] = height;
    // Setting a rectangle also enables scissoring; DisableScissor keeps the rectangle, so
    // GetScissorRect still returns it afterwards.
    m_ScissorEnabled = true;
}

void RecordingGfxDevice::DisableScissor()
{
    Record("DisableScissor()");
    m_ScissorEnabled = false;
}

bool RecordingGfxDevice::IsScissorEnabled() const
{
    Record("IsScissorEnabled()");
    return m_ScissorEnabled;
}

void RecordingGfxDevice::GetScissorRect(int outScissor[4]) const
{
    Record("GetScissorRect()");
    std::copy(m_Scissor, m_Scissor + 4, outScissor);
}

// ---- Texture stages and units ----

TextureCombiners* RecordingGfxDevice::CreateTextureCombiners(
    int stageCount, const ShaderText::TextureStage* stages, const ShaderText::ShaderPropertySheet* props)
{
    auto* combiners = new Combiners();
    // Numbers rise from m_NextCombinersNumber and are never reused; the caller holds the object
    // until DeleteTextureCombiners.
    combiners->number = m_NextCombinersNumber++;
    combiners->stageCount = stageCount;
    Record("CreateTextureCombiners(%d, %s, %s) = %s", stageCount, PointerText(stages), PointerText(props),
        DescribeCombiners(combiners, combiners->number).c_str());
    return combiners;
}

void RecordingGfxDevice::DeleteTextureCombiners(TextureCombiners*& combiners)
{
    auto* own = static_cast<Combiners*>(combiners);
    // A null pointer is logged as null and deleting it does nothing; the caller's pointer is set
    // to null either way.
    Record("DeleteTextureCombiners(%s)", DescribeCombiners(own, own != nullptr ? own->number : 0).c_str());
    delete own;
    combiners = nullptr;
}

void RecordingGfxDevice::SetTextureCombiners(TextureCombiners* combiners, const ShaderText::ShaderPropertySheet* props)
{
    const auto* own = static_cast<const Combiners*>(combiners);
    Record("SetTextureCombiners(%s, %s)", DescribeCombiners(own, own != nullptr ? own->number : 0).c_str(),
        PointerText(props));
    // Binding combiners unbinds any GPU program, which lets the texgen queries look at the units
    // again.
    m_ProgramBound = false;
    // Null combiners leave m_UnitsInUse as it was; otherwise the stage count, clamped into
    // 0..kMaxUnits, replaces it and can lower it.
    if (own != nullptr)
        m_UnitsInUse = std::clamp(own->stageCount, 0, kMaxUnits);
}

void RecordingGfxDevice::SetTexture(int unit, int textureID, int dimension)
{
    Record("SetTexture(%d, %d, %d)", unit, textureID, dimension);
    // Units out of range are logged but not stored.
    if (unit < 0 || unit >= kMaxUnits)
        return;
    m_UnitTextures[unit] = textureID;
    // m_UnitsInUse only grows here: with one unit in use, SetTexture(3, ...) makes it 4.
    m_UnitsInUse = std::max(m_UnitsInUse, unit + 1);
}

void RecordingGfxDevice::SetTextureParams(
    int textureID, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMap)
{
    Record("SetTextureParams(%d, %d, %d, %d, %d, %s)", textureID, dimension, filter, wrap, anisoLevel,
        BoolText(hasMipMap));
}

void RecordingGfxDevice::SetTextureBias(int unit, float bias)
{
    Record("SetTextureBias(%d, %g)", unit, bias);
}

void RecordingGfxDevice::SetTextureMatrix(int unit, int texGen, bool identity, const Matrix4x4f& matrix)
{
    // An identity texture matrix is logged as identity without formatting its sixteen numbers.
    Record("SetTextureMatrix(%d, %d, %s, %s)", unit, texGen, BoolText(identity),
        identity ? "identity" : DescribeMatrix(matrix).c_str());
    // The texgen mode is kept per unit for UnitTexGenIn.
    if (unit >= 0 && unit < kMaxUnits)
        m_UnitTexGen[unit] = texGen;
}

// ---- GPU programs ----

void RecordingGfxDevice::SetGpuPrograms(
    GpuProgram* vertexProgram, GpuProgram* fragmentProgram, const ShaderText::ShaderPropertySheet* props)
{
    Record("SetGpuPrograms(%s, %s, %s)", DescribeProgram(vertexProgram).c_str(),
        DescribeProgram(fragmentProgram).c_str(), PointerText(props));
    // Only the vertex program decides whether a program counts as bound.
    m_ProgramBound = vertexProgram != nullptr;
}

bool RecordingGfxDevice::IsGpuProgramBound() const
{
    Record("IsGpuProgramBound()");
    return m_ProgramBound;
}

void RecordingGfxDevice::GpuProgramDeleted(const GpuProgram* program)
{
    Record("GpuProgramDeleted(%s)", DescribeProgram(program).c_str());
}

// ---- Lights and fog ----

void RecordingGfxDevice::DisableLights(int firstLight)
{
    Record("DisableLights(%d)", firstLight);
}

void RecordingGfxDevice::SetLight(int light, const DeviceLightRecord& record)
{
    Record("SetLight(%d, position (%g, %g, %g, %g), spotDirection (%g, %g, %g, %g), color %s, range %g, quadAtten "
           "%g, spotAngle %g, type %d)",
        light, record.position.x, record.position.y, record.position.z, record.position.w, record.spotDirection.x,
        record.spotDirection.y, record.spotDirection.z, record.spotDirection.w, DescribeColor(record.color).c_str(),
        record.range, record.quadAtten, record.spotAngle, record.type);
}

void RecordingGfxDevice::SetAmbient(const ColorRGBAf& color)
{
    Record("SetAmbient(%s)", DescribeColor(color).c_str());
}

void RecordingGfxDevice::EnableFog(const GfxFogParams& fog)
{
    Record("EnableFog(mode %d, color %s, start %g, end %g, density %g)", fog.mode, DescribeColor(fog.color).c_str(),
        fog.start, fog.end, fog.density);
    FogParams() = fog;
}

void RecordingGfxDevice::DisableFog()
{
    Record("DisableFog()");
    // Fog already disabled is left alone; any other mode, kFogUnknown included, is switched off
    // and its density zeroed.
    if (FogParams().mode != kFogDisabled) {
        FogParams().mode = kFogDisabled;
        FogParams().density = 0.0f;
    }
}

// ---- Vertex buffers ----

VBO* RecordingGfxDevice::CreateVBO()
{
    Record("CreateVBO()");
    // No buffer is made: every call answers null.
    return nullptr;
}

void RecordingGfxDevice::DeleteVBO(VBO* vbo)
{
    Record("DeleteVBO(%s)", PointerText(vbo));
}

DynamicVBO* RecordingGfxDevice::GetDynamicVBO()
{
    Record("GetDynamicVBO()");
    return nullptr;
}

// ---- Render-texture surfaces ----

std::string RecordingGfxDevice::DescribeSurface(const RenderSurface* surface) const
{
    if (surface == nullptr)
        return "null";
    // The cast takes for granted that the surface came from this device's Create calls.
    return "surface#" + std::to_string(static_cast<const Surface*>(surface)->number);
}

RenderSurface* RecordingGfxDevice::CreateColorSurface(
    int textureID, int width, int height, int format, bool powerOfTwo, bool cube, bool mipMap, int32_t& outBytes)
{
    // The braced list fills the base, number, color, textureID, width, height and format in
    // declaration order, and flags keeps its default of 0.
    auto surface = std::make_unique<Surface>();
    *surface = {{}, m_NextSurfaceNumber++, true, textureID, width, height, format};
    // Example: 256 x 256 in a four-byte format gives 262144 bytes, which are added to the frame's
    // render-texture total.
    outBytes = width * height * ColorSurfaceBytesPerPixel(format);
    GetFrameStats().renderTextureBytes += outBytes;
    Record("CreateColorSurface(%d, %d, %d, %d, %s, %s, %s) = %s, %d bytes", textureID, width, height, format,
        BoolText(powerOfTwo), BoolText(cube), BoolText(mipMap), DescribeSurface(surface.get()).c_str(), outBytes);
    m_Surfaces.push_back(std::move(surface));
    // m_Surfaces owns the surface; the returned pointer stays valid until DestroySurface, since
    // the vector moves only the unique_ptr, not the object.
    return m_Surfaces.back().get();
}

RenderSurface* RecordingGfxDevice::CreateDepthSurface(
    int textureID, int width, int height, int depthFormat, bool powerOfTwo, int32_t& outBytes)
{
    auto surface = std::make_unique<Surface>();
    *surface = {{}, m_NextSurfaceNumber++, false, textureID, width, height, depthFormat};
    // A surface with no depth format costs 0 bytes.
    outBytes = width * height * DepthSurfaceBytesPerPixel(depthFormat);
    GetFrameStats().renderTextureBytes += outBytes;
    Record("CreateDepthSurface(%d, %d, %d, %d, %s) = %s, %d bytes", textureID, width, height, depthFormat,
        BoolText(powerOfTwo), DescribeSurface(surface.get()).c_str(), outBytes);
    m_Surfaces.push_back(std::move(surface));
    return m_Surfaces.back().get();
}

void RecordingGfxDevice::DestroySurface(RenderSurface*& surface, int32_t bytes)
{
    Record("DestroySurface(%s, %d)", DescribeSurface(surface).c_str(), bytes);
    if (surface == nullptr)
        return;
    // Active targets that point at the destroyed surface are cleared, so the active-surface
    // getters never return it.
    if (m_ActiveColor == surface)
        m_ActiveColor = nullptr;
    if (m_ActiveDepth == surface)
        m_ActiveDepth = nullptr;
    // Erasing the owning entry deletes the surface.
    std::erase_if(m_Surfaces, [surface](const std::unique_ptr<Surface>& own) { return own.get() == surface; });
    surface = nullptr;
    // bytes is subtracted as passed, so it must equal the outBytes of the Create call for the
    // total to return to its old value.
    GetFrameStats().renderTextureBytes -= bytes;
    ForgetState();
}

bool RecordingGfxDevice::SetRenderTargets(RenderSurface* color, RenderSurface* depth, int cubeFace, int mode)
{
    Record("SetRenderTargets(%s, %s, %d, %d)", DescribeSurface(color).c_str(), DescribeSurface(depth).c_str(), cubeFace,
        mode);
    // Reports whether either target differs from the active pair, so repeating the same call
    // returns false the second time.
    const bool changed = color != m_ActiveColor || depth != m_ActiveDepth;
    m_ActiveColor = color;
    m_ActiveDepth = depth;
    return changed;
}

bool RecordingGfxDevice::SetRenderTargetsDefaultFace(RenderSurface* color, RenderSurface* depth, int cubeFace, int mode)
{
    Record("SetRenderTargetsDefaultFace(%s, %s, %d, %d)", DescribeSurface(color).c_str(),
        DescribeSurface(depth).c_str(), cubeFace, mode);
    return GfxDevice::SetRenderTargetsDefaultFace(color, depth, cubeFace, mode);
}

RenderSurface* RecordingGfxDevice::GetActiveColorSurface() const
{
    Record("GetActiveColorSurface()");
    return m_ActiveColor;
}

RenderSurface* RecordingGfxDevice::GetActiveDepthSurface() const
{
    Record("GetActiveDepthSurface()");
    return m_ActiveDepth;
}

bool RecordingGfxDevice::IsRenderTextureSizeSupported(int width, int height) const
{
    Record("IsRenderTextureSizeSupported(%d, %d)", width, height);
    // Answers as the base GfxDevice does; only the logging is added.
    return GfxDevice::IsRenderTextureSizeSupported(width, height);
}

void RecordingGfxDevice::SetSurfaceFlags(RenderSurface* surface, uint32_t flags)
{
    Record("SetSurfaceFlags(%s, %u)", DescribeSurface(surface).c_str(), flags);
    if (surface != nullptr)
        static_cast<Surface*>(surface)->flags = flags;
}

uint32_t RecordingGfxDevice::QueryFlag61(RenderSurface* surface) const
{
    Record("QueryFlag61(%s)", DescribeSurface(surface).c_str());
    // 0 for a null surface, otherwise the flags last set on it.
    return surface != nullptr ? static_cast<const Surface*>(surface)->flags : 0;
}

// ---- Textures ----

int RecordingGfxDevice::CreateTextureID()
{
    // IDs count up one at a time from m_TextureIDCounter, so none is handed out twice.
    const int textureID = ++m_TextureIDCounter;
    Record("CreateTextureID() = %d", textureID);
    return textureID;
}

void RecordingGfxDevice::UploadTexture2D(int textureID, int dimension, const uint8_t* data, int width, int height,
    int format, int mipCount, bool newTexture, int mipSkip, int lightmapFormat)
{
    Record("UploadTexture2D(%d, %d, %s, %d, %d, %d, %d, %s, %d, %d)", textureID, dimension, PointerText(data), width,
        height, format, mipCount, BoolText(newTexture), mipSkip, lightmapFormat);
    // 2D, cube and 3D uploads mark the ID valid for IsTextureValid; a sub-data upload does not.
    m_ValidTextures.insert(textureID);
}

void RecordingGfxDevice::UploadTextureSubData2D(
    int textureID, const uint8_t* data, int mipLevel, int x, int y, int width, int height, int format)
{
    Record("UploadTextureSubData2D(%d, %s, %d, %d, %d, %d, %d, %d)", textureID, PointerText(data), mipLevel, x, y,
        width, height, format);
}

void RecordingGfxDevice::UploadTextureCube(
    int textureID, const uint8_t* data, int faceDataSize, int size, int format, int mipCount, bool reupload)
{
    Record("UploadTextureCube(%d, %s, %d, %d, %d, %d, %s)", textureID, PointerText(data), faceDataSize, size, format,
        mipCount, BoolText(reupload));
    m_ValidTextures.insert(textureID);
}

void RecordingGfxDevice::UploadTexture3D(
    int textureID, const uint8_t* data, int width, int height, int depth, int format, int mipCount, bool reupload)
{
    Record("UploadTexture3D(%d, %s, %d, %d, %d, %d, %d, %s)", textureID, PointerText(data), width, height, depth,
        format, mipCount, BoolText(reupload));
    m_ValidTextures.insert(textureID);
}

bool RecordingGfxDevice::IsTextureValid(int textureID) const
{
    Record("IsTextureValid(%d)", textureID);
    return m_ValidTextures.count(textureID) != 0;
}

void RecordingGfxDevice::DeleteTexture(int textureID)
{
    Record("DeleteTexture(%d)", textureID);
    m_ValidTextures.erase(textureID);
    // Units bound to the deleted texture are reset to 0.
    for (int& unitTexture : m_UnitTextures) {
        if (unitTexture == textureID)
            unitTexture = 0;
    }
}

// ---- Frames ----

void RecordingGfxDevice::BeginFrame()
{
    Record("BeginFrame()");
}

void RecordingGfxDevice::EndFrame()
{
    Record("EndFrame()");
}

bool RecordingGfxDevice::QueryFlag71() const
{
    Record("QueryFlag71()");
    // True only when the renderer is OpenGL ES 2.0.
    return GetRenderer() == kGfxRendererOpenGLES20;
}

void RecordingGfxDevice::PresentFrame()
{
    Record("PresentFrame()");
    // The frame goes to the installed platform surface, which is the null one (logging once) until
    // another is installed.
    GetPlatformSurface().PresentFrame();
}

bool RecordingGfxDevice::IsValidState() const
{
    Record("IsValidState()");
    return true;
}

void RecordingGfxDevice::FinishRendering()
{
    Record("FinishRendering()");
}

// ---- Immediate mode ----

void RecordingGfxDevice::ImmediateVertex(float x, float y, float z)
{
    Record("ImmediateVertex(%g, %g, %g)", x, y, z);
}

void RecordingGfxDevice::ImmediateNormal(float x, float y, float z)
{
    Record("ImmediateNormal(%g, %g, %g)", x, y, z);
}

void RecordingGfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    Record("ImmediateColor(%g, %g, %g, %g)", r, g, b, a);
}

void RecordingGfxDevice::ImmediateTexCoordAll(float s, float t)
{
    Record("ImmediateTexCoordAll(%g, %g)", s, t);
}

void RecordingGfxDevice::ImmediateTexCoord(int unit, float s, float t)
{
    Record("ImmediateTexCoord(%d, %g, %g)", unit, s, t);
    // Units at or above kMaxUnits log an error after the call is recorded.
    if (unit >= kMaxUnits)
        VELTO_ERROR("Invalid unit for texcoord");
}

void RecordingGfxDevice::ImmediateBegin(int primitive)
{
    Record("ImmediateBegin(%d)", primitive);
}

void RecordingGfxDevice::ImmediateEnd()
{
    Record("ImmediateEnd()");
}

// ---- Read-back ----

bool RecordingGfxDevice::CaptureScreenPixels(int x, int y, int width, int height, uint8_t* outRGBA)
{
    Record("CaptureScreenPixels(%d, %d, %d, %d, %s)", x, y, width, height, PointerText(outRGBA));
    // Succeeds only with a screen pixel reader set and a buffer given; otherwise it answers false
    // and the reader is not called.
    return m_ScreenPixelReader != nullptr && outRGBA != nullptr && m_ScreenPixelReader(x, y, width, height, outRGBA);
}

bool RecordingGfxDevice::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    Record("ReadbackImage(image, %d, %d, %d, %d, %d, %d)", x, y, width, height, destX, destY);
    // Read-back never succeeds on this device.
    return false;
}

void RecordingGfxDevice::GrabIntoRenderTexture(
    RenderSurface* color, RenderSurface* depth, int x, int y, int width, int height)
{
    Record("GrabIntoRenderTexture(%s, %s, %d, %d, %d, %d)", DescribeSurface(color).c_str(),
        DescribeSurface(depth).c_str(), x, y, width, height);
}

// ---- Draw set-up ----

void RecordingGfxDevice::BeforeDrawCall()
{
    Record("BeforeDrawCall()");
}

bool RecordingGfxDevice::UnitTexGenIn(int unit, bool positions) const
{
    // No unit counts while a GPU program is bound, nor does any unit at or past m_UnitsInUse; this
    // helper records nothing, so each public query logs one line.
    if (unit < 0 || unit >= m_UnitsInUse || m_ProgramBound)
        return false;
    const int texGen = m_UnitTexGen[unit];
    if (positions)
        return texGen == kTexGenObject || texGen == kTexGenEyeLinear;
    return texGen == kTexGenSphereMap || texGen == kTexGenCubeReflect || texGen == kTexGenCubeNormal;
}

bool RecordingGfxDevice::AnyUnitTexGenIn(bool positions) const
{
    // All kMaxUnits are scanned, and UnitTexGenIn drops those at or past m_UnitsInUse.
    for (int unit = 0; unit < kMaxUnits; ++unit) {
        if (UnitTexGenIn(unit, positions))
            return true;
    }
    return false;
}

bool RecordingGfxDevice::UnitHasMode2Or3(int unit) const
{
    Record("UnitHasMode2Or3(%d)", unit);
    return UnitTexGenIn(unit, true);
}

bool RecordingGfxDevice::UnitTexGenUsesNormal(int unit) const
{
    Record("UnitTexGenUsesNormal(%d)", unit);
    return UnitTexGenIn(unit, false);
}

bool RecordingGfxDevice::QueryDeviceFlag88() const
{
    Record("QueryDeviceFlag88()");
    return AnyUnitTexGenIn(true);
}

bool RecordingGfxDevice::QueryDeviceFlag89() const
{
    Record("QueryDeviceFlag89()");
    return AnyUnitTexGenIn(false);
}

void RecordingGfxDevice::RestoreAfterExternalRendering()
{
    Record("RestoreAfterExternalRendering()");
    // Resources are recreated first, then fog is marked unknown as in InvalidateState.
    RecreateGraphicsResources(kRecreateAllGraphicsResources);
    ForgetState();
}

int RecordingGfxDevice::GetDefaultRenderTextureFormat() const
{
    Record("GetDefaultRenderTextureFormat()");
    return GfxDevice::GetDefaultRenderTextureFormat();
}

} // namespace Velto
