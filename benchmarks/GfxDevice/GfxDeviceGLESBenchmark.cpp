// One frame of 1,000 draws from one static vertex buffer through the ES 1.1
// device, every draw with other fixed-function states than the one before
// (blend state, texture, constant colour, material and world matrix), against
// a raw ES 1.1 loop issuing the same GL calls. Both end the frame with
// glFinish. Needs a headless ES 1.1 context (Mesa's llvmpipe).

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/VertexArraysGLES.h"

#include "PlatformDependent/LinuxPlayer/EglContextProvider.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include <GLES/gl.h>
#include <GLES/glext.h>

using namespace Velto;

namespace {

// Each benchmark iteration is one frame of this many draws, and the items-processed count is
// iterations times this value.
constexpr int kDraws = 1000;
// Draws alternate variants by draw % kVariants, so every draw changes blend, texture, colour,
// diffuse and world matrix from the draw before it.
constexpr int kVariants = 2;

const ColorRGBAf kColors[kVariants] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(1, 0.5f, 0, 0.5f)};
const ColorRGBAf kDiffuse[kVariants] = {ColorRGBAf(1, 1, 1, 1), ColorRGBAf(0.5f, 0.5f, 0.5f, 1)};

// The device, a small target, one static quad, two textures and blend states,
// made once.
struct DeviceScene {
    // A null context marks the scene as unusable; both benchmarks test it and skip before touching
    // the device.
    std::unique_ptr<GlesContext> context;
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    GfxDeviceGLES* device = nullptr;
    std::unique_ptr<VBO> vbo;
    ChannelAssigns assigns;
    int textures[kVariants] = {};
    const DeviceBlendState* blends[kVariants] = {};
    float positions[12] = {-0.1f, -0.1f, 0, 0.1f, -0.1f, 0, -0.1f, 0.1f, 0, 0.1f, 0.1f, 0};
    float uvs[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    uint16_t indices[6] = {0, 1, 2, 2, 1, 3};

    DeviceScene()
    {
        context = CreateHeadlessGlesContext(GlesApiChoice::kForceES11);
        if (!context || context->GetApi() != kGlesApiES11)
            return;
        const GlesFramebufferFunctions& fbo = context->GetFramebufferFunctions();
        // Without framebuffer objects there is no colour target to draw into, so the context is
        // dropped and both benchmarks report an error instead of running.
        if (!fbo.HasFramebufferObjects()) {
            context.reset();
            return;
        }
        // A 64x64 RGBA4 renderbuffer is bound as the framebuffer's colour attachment before the
        // device is created, and the device viewport is later set to the same 64x64.
        fbo.genRenderbuffers(1, &renderbuffer);
        fbo.bindRenderbuffer(GL_RENDERBUFFER_OES, renderbuffer);
        fbo.renderbufferStorage(GL_RENDERBUFFER_OES, GL_RGBA4_OES, 64, 64);
        fbo.genFramebuffers(1, &framebuffer);
        fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
        fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer);
        // The new device is installed as the global device, and GetGfxDevice is cast back to the
        // ES type so the benchmarks can call it directly.
        SetGfxDevice(CreateGfxDeviceGLES(fbo));
        device = static_cast<GfxDeviceGLES*>(&GetGfxDevice());
        device->SetViewport(0, 0, 64, 64);

        // The vertex data points into the scene's own positions, uvs and indices arrays, which
        // live as long as the static scene; the raw benchmark reuses the same arrays.
        VertexBufferData data;
        data.channels[kVertexChannelPosition] = positions;
        data.channels[kVertexChannelTexCoord0] = uvs;
        data.vertexCount = 4;
        data.indices = indices;
        data.indexCount = 6;
        vbo.reset(device->CreateVBO());
        vbo->UpdateVertexData(data);
        vbo->UpdateIndexData(data);
        assigns.Bind(kVertexChannelPosition, kVertexTargetPosition);
        assigns.Bind(kVertexChannelTexCoord0, kVertexTargetTexCoord0);

        // A default-constructed state is variant 0; variant 1 sets source alpha and one minus
        // source alpha, the same factors the raw loop passes to glBlendFunc.
        GfxBlendState blend;
        blends[0] = device->CreateBlendState(blend);
        blend.srcBlend = kBlendSrcAlpha;
        blend.dstBlend = kBlendOneMinusSrcAlpha;
        blends[1] = device->CreateBlendState(blend);
        // Two 1x1 textures, opaque white and half-alpha grey. SetTexture binds each on unit 0 so
        // that the plain glTexImage2D call uploads into it.
        const uint8_t texels[kVariants][4] = {{255, 255, 255, 255}, {128, 128, 128, 128}};
        for (int i = 0; i < kVariants; ++i) {
            textures[i] = device->CreateTextureID();
            device->SetTexture(0, textures[i], kTexDim2D);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels[i]);
            device->SetTextureParams(textures[i], kTexDim2D, kTexFilterPoint, kTexWrapClamp, 1, false);
        }
    }
};

DeviceScene& GetScene()
{
    // Built on the first call and shared by both benchmarks, so the raw loop draws with the
    // device's textures and index array.
    static DeviceScene scene;
    return scene;
}

// Places draws on a 10x10 grid in clip space through translation elements 12 and 13. Draw 23 gives
// x = -0.9 + 1.8*3/10 = -0.36 and y = -0.9 + 1.8*2/10 = -0.54; draws 100 apart share a position.
Matrix4x4f WorldOfDraw(int draw)
{
    Matrix4x4f world = Matrix4x4f::identity;
    world[12] = -0.9f + 1.8f * static_cast<float>(draw % 10) / 10.0f;
    world[13] = -0.9f + 1.8f * static_cast<float>(draw / 10 % 10) / 10.0f;
    return world;
}

void BM_DeviceDrawsWithDistinctStates(benchmark::State& state)
{
    DeviceScene& scene = GetScene();
    if (!scene.context) {
        state.SkipWithError("no ES 1.1 context");
        return;
    }
    GfxDeviceGLES& device = *scene.device;
    const ColorRGBAf black(0, 0, 0, 1);
    for (auto _ : state) {
        for (int draw = 0; draw < kDraws; ++draw) {
            const int variant = draw % kVariants;
            device.SetBlendState(scene.blends[variant], 0.0f);
            device.SetTexture(0, scene.textures[variant], kTexDim2D);
            device.SetColor(kColors[variant]);
            device.SetMaterial(black, kDiffuse[variant], black, black, 0.0f);
            device.SetWorldMatrix(WorldOfDraw(draw));
            scene.vbo->DrawVBO(scene.assigns, 0, 6, 0, 2, 0, 4, 0);
        }
        // glFinish makes the frame's rendering part of the timed iteration.
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_DeviceDrawsWithDistinctStates)->Unit(benchmark::kMillisecond);

void BM_RawDrawsWithDistinctStates(benchmark::State& state)
{
    DeviceScene& scene = GetScene();
    if (!scene.context) {
        state.SkipWithError("no ES 1.1 context");
        return;
    }
    // Interleaved copy of the quad: five floats per vertex (xyz then uv), so the stride is 20
    // bytes and uv starts at byte 12.
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    float interleaved[4][5];
    for (int v = 0; v < 4; ++v) {
        std::memcpy(interleaved[v], &scene.positions[v * 3], sizeof(float) * 3);
        std::memcpy(&interleaved[v][3], &scene.uvs[v * 2], sizeof(float) * 2);
    }
    glBufferData(GL_ARRAY_BUFFER, sizeof(interleaved), interleaved, GL_STATIC_DRAW);
    // The raw GL calls change state behind the device, so its cached state is invalidated here and
    // again after the loop; otherwise a later device run could skip calls it thinks are redundant.
    DisableAllVertexArraysGLES();
    scene.device->InvalidateState();
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_MODELVIEW);
    for (auto _ : state) {
        for (int draw = 0; draw < kDraws; ++draw) {
            const int variant = draw % kVariants;
            if (variant == 0) {
                glDisable(GL_BLEND);
            } else {
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glEnable(GL_BLEND);
            }
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(scene.textures[variant]));
            const ColorRGBAf& color = kColors[variant];
            glColor4f(color.r, color.g, color.b, color.a);
            // Passes four floats starting at r, which relies on r, g, b and a being contiguous in
            // ColorRGBAf.
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &kDiffuse[variant].r);
            const Matrix4x4f world = WorldOfDraw(draw);
            glLoadMatrixf(world.GetPtr());
            // The buffer bind and the array pointers are re-issued on every draw, so each raw draw
            // makes the same set of calls.
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glEnableClientState(GL_VERTEX_ARRAY);
            glVertexPointer(3, GL_FLOAT, sizeof(float) * 5, nullptr);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, sizeof(float) * 5, reinterpret_cast<const void*>(sizeof(float) * 3));
            // Indices are read from client memory because no element buffer is bound.
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, scene.indices);
        }
        glFinish();
    }
    glDeleteBuffers(1, &buffer);
    scene.device->InvalidateState();
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_RawDrawsWithDistinctStates)->Unit(benchmark::kMillisecond);

} // namespace
