/*
 * Implements the shared shader-test fixture. It registers the test texture class and, before each
 * test, installs an ES 2.0 recording device and the shader globals, then tears them down in
 * reverse order afterwards.
 */
#include "ShaderTestSupport.h"

#include "External/shadertext/Library/properties.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <memory>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(ShaderTestTexture, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(ShaderTestTexture)

template <class TransferFunction> void ShaderTestTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

namespace Testing {

namespace {
// A static object, so its construction registers ShaderTestTexture's DeclareClass before any test
// runs.
const TestClassDeclaration kDeclaration(&ShaderTestTexture::DeclareClass);
} // namespace

void ShaderRuntimeTest::SetUp()
{
    InitializeObjectModelForTests();
    auto device = std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20);
    m_Device = device.get();
    SetGfxDevice(std::move(device));
    // The globals are initialised only after the device is in place.
    ShaderText::InitializeGlobals();
}

void ShaderRuntimeTest::TearDown()
{
    // Globals are cleaned up before the device is destroyed, the reverse of SetUp.
    ShaderText::CleanupGlobals();
    DestroyGfxDevice();
}

ScopedObject<ShaderTestTexture> ShaderRuntimeTest::MakeTexture(int dimension, int width, int height)
{
    ScopedObject<ShaderTestTexture> texture = ScopedObject<ShaderTestTexture>::Create();
    texture->m_Dimension = dimension;
    // SetSize also sets the texel size, so 64 x 32 gives (1/64, 1/32).
    texture->SetSize(width, height);
    return texture;
}

} // namespace Testing
} // namespace Velto
