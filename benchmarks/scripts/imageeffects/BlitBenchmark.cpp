// 1,000 Graphics.Blit calls per frame from C# into an 8 x 8 temporary through
// a one-pass material (the greyscale image-effect shader) on the ES 2.0
// device, against a raw ES 2.0 loop drawing the same quad with the same GLSL
// program into an 8 x 8 framebuffer object. The difference is what the
// script call, the blit's matrices and pass set-up and the immediate-mode
// quad cost per blit.
#include "Support/TestPaths.h"
#include "benchmarks/Mono/BenchmarkScriptHost.h"
#include "benchmarks/scripts/imageeffects/RawEffectProgram.h"

#include "External/shadertext/Library/properties.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Shaders/Material.h"
#include "tests/Support/GlesDeviceTarget.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <GLES2/gl2.h>

namespace Velto {

namespace {

constexpr int kBlitsPerFrame = 1000;
constexpr int kSize = 8;

std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The runtime with the benchmark script, an ES 2.0 context with the engine's
// device, the greyscale material and a source render texture; made once.
struct BlitWorld {
    Testing::GlesDeviceTarget target;
    MonoMethod* run = nullptr;
    Material* material = nullptr;
    RenderTexture* source = nullptr;
    std::string shaderText;
};

// Never destroyed: the context must outlive the engine's static caches.
BlitWorld& World()
{
    static BlitWorld& world = *new BlitWorld;
    static const bool made = [] {
        MonoManager& manager = Benchmarking::StartBenchmarkScriptHost("velto-blit-benchmark",
                                                                      VELTO_BLIT_BENCHMARK_MANAGED_DIR,
                                                                      "BlitBenchmarkScripts.dll");
        MonoClass* loop = mono_class_from_name(manager.GetAssemblyImage(2), "", "BlitLoop");
        world.run = loop != nullptr ? mono_class_get_method_from_name(loop, "Run", 3) : nullptr;
        if (world.run == nullptr || !world.target.Open(false, kSize, true))
            std::abort();
        ShaderText::InitializeGlobals();
        InitRenderBufferManager();
        world.shaderText = ReadText(VELTO_GREYSCALE_SHADER);
        world.material = Material::CreateFromShaderText(world.shaderText, 0);
        world.source = GetRenderBufferManager().GetTempBuffer(kSize, kSize, 0, 0, false, false);
        if (world.material == nullptr || world.source == nullptr || !RenderTexture::SetActive(world.source, -1, 0))
            std::abort();
        return true;
    }();
    (void)made;
    return world;
}

void BM_BlitFromScript(benchmark::State& state)
{
    BlitWorld& world = World();
    void* arguments[] = {GetManagedTwin(world.source), GetManagedTwin(world.material), nullptr};
    int32_t count = kBlitsPerFrame;
    arguments[2] = &count;
    for (auto _ : state) {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(world.run, nullptr, arguments, &exception);
        if (exception != nullptr) {
            state.SkipWithError("the blit loop threw");
            break;
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kBlitsPerFrame);
}
BENCHMARK(BM_BlitFromScript)->Unit(benchmark::kMicrosecond);

// The floor: the same program, an 8 x 8 texture and target, one quad per blit
// (orthographic matrix, texture and program bound, four vertices drawn).
void BM_RawGles20Blit(benchmark::State& state)
{
    BlitWorld& world = World();
    const GLuint program = Benchmarking::CompileRawProgram(world.shaderText, 0);
    if (program == 0) {
        state.SkipWithError("the program did not link");
        return;
    }
    GLuint texture = 0, targetTexture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glGenTextures(1, &targetTexture);
    glBindTexture(GL_TEXTURE_2D, targetTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targetTexture, 0);
    const GLint mvp = glGetUniformLocation(program, "glstate_matrix_mvp");
    const GLint sampler = glGetUniformLocation(program, "_MainTex");
    // x, y, z, u, v: the blit's unit quad as two triangles.
    const float quad[6][5] = {{0, 0, 0.1f, 0, 0}, {0, 1, 0.1f, 0, 1}, {1, 1, 0.1f, 1, 1},
                              {0, 0, 0.1f, 0, 0}, {1, 1, 0.1f, 1, 1}, {1, 0, 0.1f, 1, 0}};
    const float ortho[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -2.0f / 101.0f, 0, -1, -1, -99.0f / 101.0f, 1};
    for (auto _ : state) {
        for (int i = 0; i < kBlitsPerFrame; ++i) {
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glViewport(0, 0, kSize, kSize);
            glUseProgram(program);
            glUniformMatrix4fv(mvp, 1, GL_FALSE, ortho);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, texture);
            glUniform1i(sampler, 0);
            glEnableVertexAttribArray(0);
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(quad[0]), &quad[0][0]);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(quad[0]), &quad[0][3]);
            glDrawArrays(GL_TRIANGLES, 0, 6);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kBlitsPerFrame);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &targetTexture);
    glDeleteTextures(1, &texture);
    glDeleteProgram(program);
}
BENCHMARK(BM_RawGles20Blit)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace Velto
