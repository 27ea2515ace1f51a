// One frame of per-frame geometry: 1,000 chunks of 64 vertices (reserve,
// write, release, draw) through the ES 2.0 dynamic stream, against a raw loop
// that points the attributes at the same data and draws it. Both end the frame
// with glFinish. Needs a headless ES 2.0 context (Mesa's llvmpipe).

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengles20/DynamicVBOGLES20.h"
#include "Runtime/GfxDevice/opengles20/GraphicsCapsGLES20.h"
#include "Runtime/GfxDevice/opengles20/VertexArraysGLES20.h"

#include "PlatformDependent/LinuxPlayer/EglContextProvider.h"
#include "tests/Support/GlesColorProgram.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include <GLES2/gl2.h>

using namespace Velto;

namespace {

// Chunks drawn per frame, that is, per benchmark iteration.
constexpr int kChunks = 1000;
// Each chunk is a triangle strip of 64 vertices, drawn as kVertices - 2 = 62 triangles.
constexpr int kVertices = 64;

// A 16-byte vertex with three floats of position and four bytes of colour at offset 12. The raw
// loop uses sizeof(Vertex) as its stride and &r as its colour pointer.
struct Vertex {
    float x, y, z;
    uint8_t r, g, b, a;
};

// A context, a small target and a position-and-colour program, made once.
struct DrawContext {
    std::unique_ptr<GlesContext> context;
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    GLuint program = 0;
    std::vector<Vertex> vertices;

    // Without a context the constructor stops early, and both benchmarks skip on the null context.
    // Otherwise it sets up the caps, a non-recording device, a 64 by 64 RGBA4 colour target and
    // the program, in that order.
    DrawContext()
    {
        context = CreateHeadlessGlesContext(GlesApiChoice::kPreferES20);
        if (!context)
            return;
        InitCapsGLES20(GetGraphicsCaps());
        auto device = std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20);
        device->SetRecording(false);
        SetGfxDevice(std::move(device));
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 64, 64);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        glViewport(0, 0, 64, 64);
        program = Testing::BuildColorProgram();
        glUseProgram(program);
        // A thin strip: the cost is in the submission, not in the pixels.
        for (int i = 0; i < kVertices; ++i) {
            // Vertices come in pairs sharing an x; kVertices / 2 is 32 in integer math. Pair 0
            // sits at x = -1 and pair 31 at -1 + 62/32 = 0.9375, while y alternates between -1.0
            // on even and -0.9 on odd vertices.
            const float x = -1.0f + 2.0f * static_cast<float>(i / 2) / (kVertices / 2);
            vertices.push_back({x, (i % 2) != 0 ? -0.9f : -1.0f, 0.0f, 255, 255, 255, 255});
        }
    }
};

DrawContext& GetDrawContext()
{
    // A function-local static is built on the first call and shared by both benchmarks, so the
    // context is made only once.
    static DrawContext context;
    return context;
}

void BM_DynamicVBOChunks(benchmark::State& state)
{
    DrawContext& draw = GetDrawContext();
    if (!draw.context) {
        state.SkipWithError("no ES 2.0 context");
        return;
    }
    DynamicGLES2VBO vbo;
    ChannelAssigns assigns;
    assigns.Bind(kVertexChannelPosition, kVertexTargetPosition);
    assigns.Bind(kVertexChannelColor, kVertexTargetColor);
    // The stream mask carries the same two channels that assigns binds.
    const uint32_t mask = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor);
    for (auto _ : state) {
        for (int chunk = 0; chunk < kChunks; ++chunk) {
            void* vertices = nullptr;
            void* indices = nullptr;
            // The chunk is reserved with zero indices. If a reservation fails, the rest of the
            // frame's chunks are skipped, but the frame still ends with glFinish.
            if (!vbo.ReserveChunk(mask, kVertices, 0, kDynamicPrimitiveTriangleStrip, &vertices, &indices))
                break;
            std::memcpy(vertices, draw.vertices.data(), sizeof(Vertex) * kVertices);
            // Releasing with the written vertex count commits the chunk before it is drawn.
            vbo.ReleaseChunk(kVertices, 0);
            vbo.DrawChunk(assigns, kVertices - 2);
        }
        glFinish();
    }
    // Leaves no attribute array enabled for the benchmark that runs next.
    DisableAllVertexAttributesGLES20();
    state.SetItemsProcessed(state.iterations() * kChunks);
}
BENCHMARK(BM_DynamicVBOChunks)->Unit(benchmark::kMillisecond);

void BM_RawClientArrays(benchmark::State& state)
{
    DrawContext& draw = GetDrawContext();
    if (!draw.context) {
        state.SkipWithError("no ES 2.0 context");
        return;
    }
    std::vector<Vertex> memory(kVertices);
    // With no array buffer bound, the attribute pointers below are client memory addresses.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    for (auto _ : state) {
        for (int chunk = 0; chunk < kChunks; ++chunk) {
            // Copies each chunk's vertices into memory first, as the stream path does, so both
            // loops move the same bytes.
            std::memcpy(memory.data(), draw.vertices.data(), sizeof(Vertex) * kVertices);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), &memory[0].x);
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), &memory[0].r);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, kVertices);
        }
        glFinish();
    }
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    state.SetItemsProcessed(state.iterations() * kChunks);
}
BENCHMARK(BM_RawClientArrays)->Unit(benchmark::kMillisecond);

} // namespace
