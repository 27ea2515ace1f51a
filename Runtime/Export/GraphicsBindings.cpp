// Internal calls of VeltoEngine.GL and VeltoEngine.Graphics: immediate-mode
// primitives, the device's matrices with the scripts' push and pop, clearing
// the current target, drawing a mesh with the last prepared material pass,
// blits and the GUI's texture drawing. They draw on the one
// graphics device; without a device they do nothing. Main thread.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Export/GUIDrawObserver.h"
#include "Runtime/Export/LastSetPassState.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/MatrixStack.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ManagedValueLayouts.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector2.h"

#include <cstdint>

namespace Velto {

namespace {

// The device while one exists, else null: the call then does nothing.
GfxDevice* CurrentDevice()
{
    return IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
}

// ---- Immediate mode ----

void GL_Vertex3(float x, float y, float z)
{
    if (GfxDevice* device = CurrentDevice())
        device->ImmediateVertex(x, y, z);
}

void GL_TexCoord2(float x, float y)
{
    if (GfxDevice* device = CurrentDevice())
        device->ImmediateTexCoordAll(x, y);
}

void GL_MultiTexCoord2(int32_t unit, float x, float y)
{
    if (GfxDevice* device = CurrentDevice())
        device->ImmediateTexCoord(unit, x, y);
}

// Script modes (the GL constants) to device primitives; -1 for any other.
int DevicePrimitiveOfMode(int32_t mode)
{
    switch (mode) {
    case 4: return kPrimitiveTriangles;
    case 5: return kPrimitiveTriangleStrip;
    case 7: return kPrimitiveQuads;
    case 1: return kPrimitiveLines;
    default: return -1;
    }
}

void GL_Begin(int32_t mode)
{
    const int primitive = DevicePrimitiveOfMode(mode);
    if (primitive < 0) {
        RaiseVeltoException("Invalid mode for GL.Begin");
        return;
    }
    if (GfxDevice* device = CurrentDevice())
        device->ImmediateBegin(primitive);
}

void GL_End()
{
    if (GfxDevice* device = CurrentDevice())
        device->ImmediateEnd();
}

// ---- Matrices ----

// The scripts' saved matrices: one stack per device matrix, each at depth 1
// with an identity entry until the first push.
struct GLMatrixStacks {
    MatrixStack world;
    MatrixStack view;
    MatrixStack projection;
};

GLMatrixStacks& MatrixStacks()
{
    static GLMatrixStacks stacks;
    return stacks;
}

void GL_LoadOrtho()
{
    if (IsGfxDeviceCreated())
        LoadUnitOrthoProjection(-1.0f, 100.0f, false);
}

void GL_INTERNAL_CALL_LoadProjectionMatrix(const Matrix4x4f& matrix)
{
    if (GfxDevice* device = CurrentDevice())
        device->SetProjectionMatrix(matrix);
}

// Setting the view also makes the world matrix identity.
void GL_LoadIdentity()
{
    if (GfxDevice* device = CurrentDevice())
        device->SetViewMatrix(Matrix4x4f::identity);
}

void GL_PushMatrix()
{
    GfxDevice* device = CurrentDevice();
    if (device == nullptr)
        return;
    GLMatrixStacks& stacks = MatrixStacks();
    stacks.view.Push(device->GetViewMatrix());
    stacks.world.Push(device->GetWorldMatrix());
    stacks.projection.Push(device->GetProjectionMatrix());
}

// The view goes first: setting it resets the world matrix.
void GL_PopMatrix()
{
    GfxDevice* device = CurrentDevice();
    if (device == nullptr)
        return;
    GLMatrixStacks& stacks = MatrixStacks();
    stacks.world.Pop();
    stacks.view.Pop();
    stacks.projection.Pop();
    device->SetViewMatrix(stacks.view.GetTop());
    device->SetWorldMatrix(stacks.world.GetTop());
    device->SetProjectionMatrix(stacks.projection.GetTop());
}

// ---- Clearing ----

// Depth goes with stencil; colour on its own.
void GL_INTERNAL_CALL_Clear(ScriptingBool clearDepth, ScriptingBool clearColor, const ColorRGBAf& color)
{
    GfxDevice* device = CurrentDevice();
    if (device == nullptr)
        return;
    uint32_t flags = 0;
    if (clearColor != 0)
        flags |= kGfxClearColor;
    if (clearDepth != 0)
        flags |= kGfxClearDepth | kGfxClearStencil;
    device->Clear(flags, color, 1.0f, 0);
}

// A null camera does nothing; without a skybox material the camera clears
// nothing either.
void GL_ClearWithSkybox(ScriptingBool clearDepth, MonoObject* camera)
{
    if (!IsGfxDeviceCreated())
        return;
    if (Camera* resolved = ResolveManagedHandle<Camera>(camera))
        resolved->ClearWithSkybox(clearDepth != 0);
}

// ---- Meshes ----

// Draws with the pass the scripts last prepared (Material.SetPass); before
// any, or once that pass's shader is gone, the call is refused before the
// mesh is looked at. A preparation that failed left no channel assignment:
// refused the same way.
void Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(MonoObject* mesh, const Matrix4x4f& matrix, int32_t subMeshIndex)
{
    const LastSetPassState& pass = GetLastSetPassState();
    PPtr<Shader> shader;
    shader.SetInstanceID(pass.shader);
    if (shader.Get() == nullptr || pass.channels == nullptr) {
        VELTO_ERROR("DrawMesh requires material.SetPass before!");
        return;
    }
    Mesh* const resolved = ResolveRequiredHandle<Mesh>(mesh);
    if (resolved == nullptr || !IsGfxDeviceCreated())
        return;
    Graphics::DrawMeshNow(*pass.channels, *resolved, matrix, subMeshIndex);
}

// ---- Blits ----

void Graphics_Blit(MonoObject* source, MonoObject* destination)
{
    if (!IsGfxDeviceCreated())
        return;
    ImageFilters::Blit(ResolveManagedHandle<Texture>(source), ResolveManagedHandle<RenderTexture>(destination));
}

void Graphics_Internal_BlitMaterial(MonoObject* source, MonoObject* destination, MonoObject* material, int32_t pass)
{
    Material* const resolved = ResolveManagedHandle<Material>(material);
    if (resolved == nullptr) {
        VELTO_ERROR("Graphics.Blit: material is null");
        return;
    }
    if (!IsGfxDeviceCreated())
        return;
    ImageFilters::BlitMaterial(ResolveManagedHandle<Texture>(source), ResolveManagedHandle<RenderTexture>(destination),
                               *resolved, pass);
}

// A null offset array counts as no taps.
void Graphics_Internal_BlitMultiTap(MonoObject* source, MonoObject* destination, MonoObject* material,
                                    MonoArray* offsets)
{
    Material* const resolved = ResolveManagedHandle<Material>(material);
    if (resolved == nullptr) {
        VELTO_ERROR("Graphics.BlitMultiTap: material is null");
        return;
    }
    if (!IsGfxDeviceCreated())
        return;
    const int32_t count = GetManagedArrayLengthOrZero(offsets);
    const Vector2f* const first =
        count > 0 ? static_cast<const Vector2f*>(GetManagedArrayStart(offsets, sizeof(Vector2f))) : nullptr;
    ImageFilters::BlitMultiTap(ResolveManagedHandle<Texture>(source), ResolveManagedHandle<RenderTexture>(destination),
                               *resolved, count, first);
}

// ---- GUI texture drawing ----

// A null texture is reported by the drawing; a null or dead material means
// the GUI texture material.
void Graphics_DrawTexture(const ManagedDrawTextureArguments& arguments)
{
    if (const GUIDrawListener listener = GetGUIDrawListener()) {
        GUIDrawRecord record;
        record.kind = GUIDrawRecord::kTexture;
        record.position = arguments.screenRect;
        const Texture* const texture = ResolveManagedHandle<Texture>(arguments.texture);
        record.image = texture != nullptr ? texture->GetInstanceID() : 0;
        record.color = GetGUIColor();
        record.enabled = GetGUIEnabledFlag();
        record.matrix = GUIClip::GetMatrix();
        listener(record);
    }
    const GUITextureBorders borders{arguments.leftBorder, arguments.rightBorder, arguments.topBorder,
                                    arguments.bottomBorder};
    DrawGUITexture(arguments.screenRect, ResolveManagedHandle<Texture>(arguments.texture), arguments.sourceRect,
                   borders, arguments.color, ResolveManagedHandle<Material>(arguments.material));
}

} // namespace

void RegisterGraphicsBindings()
{
    static const InternalCall kCalls[] = {
        {"VeltoEngine.GL::Vertex3", &GL_Vertex3},
        {"VeltoEngine.GL::TexCoord2", &GL_TexCoord2},
        {"VeltoEngine.GL::MultiTexCoord2", &GL_MultiTexCoord2},
        {"VeltoEngine.GL::Begin", &GL_Begin},
        {"VeltoEngine.GL::End", &GL_End},
        {"VeltoEngine.GL::LoadOrtho", &GL_LoadOrtho},
        {"VeltoEngine.GL::INTERNAL_CALL_LoadProjectionMatrix", &GL_INTERNAL_CALL_LoadProjectionMatrix},
        {"VeltoEngine.GL::LoadIdentity", &GL_LoadIdentity},
        {"VeltoEngine.GL::PushMatrix", &GL_PushMatrix},
        {"VeltoEngine.GL::PopMatrix", &GL_PopMatrix},
        {"VeltoEngine.GL::INTERNAL_CALL_Clear", &GL_INTERNAL_CALL_Clear},
        {"VeltoEngine.GL::ClearWithSkybox", &GL_ClearWithSkybox},
        {"VeltoEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2", &Graphics_INTERNAL_CALL_Internal_DrawMeshNow2},
        {"VeltoEngine.Graphics::DrawTexture", &Graphics_DrawTexture},
        {"VeltoEngine.Graphics::Blit", &Graphics_Blit},
        {"VeltoEngine.Graphics::Internal_BlitMaterial", &Graphics_Internal_BlitMaterial},
        {"VeltoEngine.Graphics::Internal_BlitMultiTap", &Graphics_Internal_BlitMultiTap},
    };
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
