// One frame of 1,000 draws from one static vertex buffer through the ES 2.0
// device, every draw with another state than the one before (blend state,
// texture, tint colour and matrix of a user program), against a raw ES 2.0
// loop issuing the same state changes (the vertex buffer, the same for every
// draw, bound once, as a minimal loop does). Both end the frame with glFinish.
// Needs a headless ES 2.0 context (Mesa's llvmpipe).

#include "External/shadertext/Library/properties.h"
#include "External/shadertext/Library/texenv.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GpuProgramParams.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GpuProgramsGLES20.h"
#include "Runtime/GfxDevice/opengles20/VertexArraysGLES20.h"

#include "PlatformDependent/LinuxPlayer/EglContextProvider.h"
#include "tests/Support/ScopedShaderPropertyNames.h"

#include <optional>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include <GLES2/gl2.h>

using namespace Velto;

namespace {

// Draws per frame, that is, per benchmark iteration.
constexpr int kDraws = 1000;
// Two state variants alternate by draw % 2, so every draw differs from the one before it.
constexpr int kVariants = 2;

// One text holds both stages, selected by the VERTEX and FRAGMENT defines. The vertex stage
// transforms by glstate_matrix_mvp and passes texcoord 0; the fragment stage multiplies _Tint by
// the sampled texture.
const char kProgramText[] = "#ifdef VERTEX\n"
                            "attribute vec4 _glesVertex;\n"
                            "attribute vec4 _glesMultiTexCoord0;\n"
                            "uniform mat4 glstate_matrix_mvp;\n"
                            "varying vec2 uv;\n"
                            "void main() { uv = _glesMultiTexCoord0.xy; gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                            "#endif\n"
                            "#ifdef FRAGMENT\n"
                            "uniform vec4 _Tint;\n"
                            "uniform sampler2D _MainTex;\n"
                            "varying vec2 uv;\n"
                            "void main() { gl_FragColor = _Tint * texture2D(_MainTex, uv); }\n"
                            "#endif\n";

// Built-in names keep their tag. Otherwise _Tint maps to 1, _MainTex to 2 and any other name to 3,
// the ids that props uses in SetVector(1, ...) and GetOrCreateTexEnv(2).
int32_t BenchmarkPropertyName(const char* name)
{
    const int32_t builtin = TagBuiltinShaderPropertyName(name);
    if (builtin != -1)
        return builtin;
    return std::strcmp(name, "_Tint") == 0 ? 1 : std::strcmp(name, "_MainTex") == 0 ? 2 : 3;
}

// The device, a small target, one static quad, two textures, blend states and
// property sheets, made once.
struct DeviceScene {
    std::unique_ptr<GlesContext> context;
    // Held in an optional so the names are installed only after a context exists.
    std::optional<Testing::ScopedShaderPropertyNames> names;
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    GfxDeviceGLES20* device = nullptr;
    GpuProgram* program = nullptr;
    std::unique_ptr<VBO> vbo;
    ChannelAssigns assigns;
    int textures[kVariants] = {};
    const DeviceBlendState* blends[kVariants] = {};
    ShaderText::ShaderPropertySheet props[kVariants];
    float positions[12] = {-0.1f, -0.1f, 0, 0.1f, -0.1f, 0, -0.1f, 0.1f, 0, 0.1f, 0.1f, 0};
    float uvs[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    uint16_t indices[6] = {0, 1, 2, 2, 1, 3};

    // Without a context the constructor stops early, leaving device and program null. Otherwise it
    // binds the 64 by 64 target before creating the device.
    DeviceScene()
    {
        context = CreateHeadlessGlesContext(GlesApiChoice::kPreferES20);
        if (!context)
            return;
        names.emplace(&BenchmarkPropertyName);
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 64, 64);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        SetGfxDevice(CreateGfxDeviceGLES20());
        device = static_cast<GfxDeviceGLES20*>(&GetGfxDevice());
        device->SetViewport(0, 0, 64, 64);

        std::string text = kProgramText;
        program = new GlslGpuProgramGLES20(text);
        VertexBufferData data;
        data.channels[kVertexChannelPosition] = positions;
        data.channels[kVertexChannelTexCoord0] = uvs;
        data.vertexCount = 4;
        data.indices = indices;
        data.indexCount = 6;
        // The quad is 4 vertices, with positions and uvs in separate channel arrays, and 6 indices
        // forming two triangles; the VBO gets both uploads.
        vbo.reset(device->CreateVBO());
        vbo->UpdateVertexData(data);
        vbo->UpdateIndexData(data);
        // Copies the program's channel assigns so DrawVBO feeds the attributes the program
        // expects.
        assigns = *program->GetChannelAssigns();

        // blends[0] is the default blend state; blends[1] blends by source alpha and one minus
        // source alpha.
        GfxBlendState blend;
        blends[0] = device->CreateBlendState(blend);
        blend.srcBlend = kBlendSrcAlpha;
        blend.dstBlend = kBlendOneMinusSrcAlpha;
        blends[1] = device->CreateBlendState(blend);
        // Two 1 by 1 textures, one opaque white and one grey at half alpha, one per variant.
        const uint8_t texels[kVariants][4] = {{255, 255, 255, 255}, {128, 128, 128, 128}};
        for (int i = 0; i < kVariants; ++i) {
            textures[i] = device->CreateTextureID();
            // Binding through the device puts the texture on unit 0, so the glTexImage2D that
            // follows fills it.
            device->SetTexture(0, textures[i], kTexDim2D);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels[i]);
            device->SetTextureParams(textures[i], kTexDim2D, kTexFilterPoint, kTexWrapClamp, 1, false);
            // The tint is (1, 0, 0, 1) for variant 0 and (1, 0.5, 0, 1) for variant 1, the same
            // values the raw loop sets in tints.
            props[i].SetVector(1, Vector4f(1.0f, 0.5f * static_cast<float>(i), 0.0f, 1.0f));
            props[i].GetOrCreateTexEnv(2)->SetTextureRaw(textures[i], kTexDim2D, nullptr, nullptr);
        }
    }
};

// A function-local static, built on the first call and shared by both benchmarks.
DeviceScene& GetScene()
{
    static DeviceScene scene;
    return scene;
}

// An identity matrix with translation in elements 12 and 13 places the draws on a 10 by 10 grid
// that repeats every 100 draws. For example, draw 37 gives x = -0.9 + 1.8 * 0.7 = 0.36 and, since
// (37 / 10) % 10 = 3, y = -0.9 + 0.54 = -0.36.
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
    // The context check comes first, so program, which is null without a context, is only
    // dereferenced when it exists.
    if (!scene.context || !scene.program->IsSupported()) {
        state.SkipWithError("no ES 2.0 context");
        return;
    }
    GfxDeviceGLES20& device = *scene.device;
    for (auto _ : state) {
        for (int draw = 0; draw < kDraws; ++draw) {
            const int variant = draw % kVariants;
            device.SetBlendState(scene.blends[variant], 0.0f);
            device.SetGpuPrograms(scene.program, scene.program, &scene.props[variant]);
            device.SetWorldMatrix(WorldOfDraw(draw));
            scene.vbo->DrawVBO(scene.assigns, 0, 6, 0, 2, 0, 4, 0);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_DeviceDrawsWithDistinctStates)->Unit(benchmark::kMillisecond);

void BM_RawDrawsWithDistinctStates(benchmark::State& state)
{
    DeviceScene& scene = GetScene();
    if (!scene.context || !scene.program->IsSupported()) {
        state.SkipWithError("no ES 2.0 context");
        return;
    }
    // The device leaves its last vertex-array object bound: take the context
    // back to its default state before touching GL directly.
    scene.device->InvalidateState();
    auto* glsl = static_cast<GlslGpuProgramGLES20*>(scene.program);
    const GLuint program = glsl->GetGLProgram(0);
    const GLint tint = glGetUniformLocation(program, "_Tint");
    const GLint mvp = glGetUniformLocation(program, "glstate_matrix_mvp");
    // The same tints as props in DeviceScene, by variant.
    const float tints[kVariants][4] = {{1.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.5f, 0.0f, 1.0f}};
    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    // Five floats per vertex, position then uv, giving a 20-byte stride with uv at byte offset 12.
    float interleaved[4][5];
    for (int v = 0; v < 4; ++v) {
        std::memcpy(interleaved[v], &scene.positions[v * 3], sizeof(float) * 3);
        std::memcpy(&interleaved[v][3], &scene.uvs[v * 2], sizeof(float) * 2);
    }
    glBufferData(GL_ARRAY_BUFFER, sizeof(interleaved), interleaved, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(scene.indices), scene.indices, GL_STATIC_DRAW);
    // Every attribute is turned off first, so only 0 and 3, position and uv, are enabled below.
    DisableAllVertexAttributesGLES20();
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    // One vertex buffer for every draw: bound once, as a minimal loop does.
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(float) * 5, nullptr);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(float) * 5, reinterpret_cast<const void*>(sizeof(float) * 3));
    for (auto _ : state) {
        for (int draw = 0; draw < kDraws; ++draw) {
            const int variant = draw % kVariants;
            if (variant == 0) {
                glDisable(GL_BLEND);
            } else {
                // The colour factors match blends[1]; the alpha factors are ONE and ZERO.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
                glEnable(GL_BLEND);
            }
            glUniform4fv(tint, 1, tints[variant]);
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(scene.textures[variant]));
            const Matrix4x4f world = WorldOfDraw(draw);
            // The mvp uniform receives the world matrix alone, with no view or projection.
            glUniformMatrix4fv(mvp, 1, GL_FALSE, world.GetPtr());
            // Indices come from the bound element buffer starting at offset 0.
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
    }
    // Unbinds and deletes the buffers so no GL state from this loop is left behind.
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(3);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers);
    // The device's shadow no longer matches GL.
    scene.device->InvalidateState();
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_RawDrawsWithDistinctStates)->Unit(benchmark::kMillisecond);

} // namespace
