// One frame of the bloom image effect (GlowFlaresEffect, flares off, two blur
// rounds: eight blits) on a 480 x 320 picture from its script on the ES 2.0
// device, against a raw ES 2.0 loop drawing the same eight quads with the
// same GLSL programs, uniforms and texture sizes. The difference is what the
// script, the temporary texture pool, the materials' property sheets and the
// blits' set-up cost per frame.
#include "Support/TestPaths.h"
#include "benchmarks/Mono/BenchmarkScriptHost.h"
#include "benchmarks/scripts/imageeffects/RawEffectProgram.h"

#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Shaders/Material.h"
#include "tests/Support/GlesDeviceTarget.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include <GLES2/gl2.h>

namespace Velto {

namespace {

// The picture's size: the raw loop's targets are this size, half of it (240 x 160) and a quarter
// of it (120 x 80).
constexpr int kWidth = 480;
constexpr int kHeight = 320;
// The raw frame's draw count: two downsamples, one bright pass, four blur passes and the final
// blend. Both benchmarks report items as frames times this, so their per-item times compare.
constexpr int kBlitsPerFrame = 8;

// Reads the whole shader file from the image-effect shader folder; a file that cannot be opened
// gives empty text.
std::string ReadShader(const char* file)
{
    std::ifstream stream(std::string(VELTO_IMAGE_EFFECT_SHADER_DIR) + "/" + file);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The effect's shader fields and the files the scene would assign.
const std::pair<const char*, const char*> kShaders[] = {
    {"screenBlendShader", "GlowScreenBlend.shader"}, {"lensFlareShader", "LensFlareGhosts.shader"},
    {"vignetteShader", "EdgeDarken.shader"},         {"blurShader", "SeparableBlur.shader"},
    {"addShader", "GlowAdd.shader"},                 {"anamorphicShader", "AnamorphicFlare.shader"},
    {"brightPassShader", "GlowBrightPass.shader"}};

// The runtime with the effect's script, an ES 2.0 context with the engine's
// device, the effect on a game object with its shaders, and the picture and
// target render textures; made once.
struct GlowWorld {
    Testing::GlesDeviceTarget target;
    // The effect component whose managed instance receives OnRenderImage.
    MonoBehaviour* effect = nullptr;
    MonoMethod* renderImage = nullptr;
    RenderTexture* source = nullptr;
    RenderTexture* destination = nullptr;
    // Shader source by file name, kept so the raw benchmark compiles the very same text.
    std::map<std::string, std::string> shaderTexts;
};

// Never destroyed: the context must outlive the engine's static caches.
GlowWorld& World()
{
    static GlowWorld& world = *new GlowWorld;
    // The lambda runs once, on the first call, under the language's guarantee for static
    // initialisation; any failed step aborts, since neither benchmark can run without the world.
    static const bool made = [] {
        MonoManager& manager = Benchmarking::StartBenchmarkScriptHost("velto-glow-benchmark",
                                                                      VELTO_GLOW_BENCHMARK_MANAGED_DIR,
                                                                      "GlowBenchmarkScripts.dll");
        if (!world.target.Open(false, 8, true))
            std::abort();
        ShaderText::InitializeGlobals();
        InitRenderBufferManager();

        // The script must be named, bound to its class in the benchmark assembly, activated and
        // registered with the manager before AddComponent, so that the component gets a managed
        // instance.
        MonoScript* script = CreateObjectOfClass<MonoScript>();
        script->SetName("GlowFlaresEffect");
        script->SetClass("GlowFlaresEffect", "", "GlowBenchmarkScripts.dll", false);
        script->ActivateAfterLoad(kActivateDefault);
        manager.AddScript(script);
        GameObject& owner = CreateGameObjectWithComponents("Benchmark", {"Transform"});
        world.effect = static_cast<MonoBehaviour*>(AddComponent(owner, ClassIDs::MonoBehaviour, script, nullptr));
        // A component without a managed instance would leave no object to call OnRenderImage on.
        if (world.effect == nullptr || world.effect->GetInstance() == nullptr)
            std::abort();
        MonoClass* klass = mono_object_get_class(world.effect->GetInstance());
        world.renderImage = mono_class_get_method_from_name(klass, "OnRenderImage", 2);
        // Each of the seven shader fields gets a Shader: a Material is built from the file's text
        // only to reach its shader, whose managed twin is stored in the field.
        for (const auto& [field, file] : kShaders) {
            world.shaderTexts[file] = ReadShader(file);
            Material* holder = Material::CreateFromShaderText(world.shaderTexts[file], 0);
            MonoClassField* slot = mono_class_get_field_from_name(klass, field);
            if (holder == nullptr || slot == nullptr)
                std::abort();
            mono_field_set_value(world.effect->GetInstance(), slot, GetManagedTwin(holder->GetShader()));
        }
        // Both render textures have the picture's size; they are OnRenderImage's source and
        // destination on every iteration.
        world.source = GetRenderBufferManager().GetTempBuffer(kWidth, kHeight, 0, 0, false, false);
        world.destination = GetRenderBufferManager().GetTempBuffer(kWidth, kHeight, 0, 0, false, false);
        if (world.renderImage == nullptr || world.source == nullptr || world.destination == nullptr)
            std::abort();
        return true;
    }();
    (void)made;
    return world;
}

void BM_GlowFlaresFromScript(benchmark::State& state)
{
    GlowWorld& world = World();
    // Built once, outside the timed loop, so only the call itself is measured.
    void* arguments[] = {GetManagedTwin(world.source), GetManagedTwin(world.destination)};
    for (auto _ : state) {
        MonoObject* exception = nullptr;
        // A managed throw lands in the exception out-parameter rather than unwinding into the
        // benchmark; it ends the run as an error.
        mono_runtime_invoke(world.renderImage, world.effect->GetInstance(), arguments, &exception);
        if (exception != nullptr) {
            state.SkipWithError("the effect threw");
            break;
        }
        // Waits for the GPU, so each iteration's time includes the draws and not only their
        // submission.
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kBlitsPerFrame);
}
BENCHMARK(BM_GlowFlaresFromScript)->Unit(benchmark::kMicrosecond);

// A colour texture of the size with a framebuffer drawing into it.
struct RawTarget {
    GLuint texture = 0;
    GLuint framebuffer = 0;
    int width = 0;
    int height = 0;

    RawTarget(int w, int h) : width(w), height(h)
    {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // Linear filtering and edge clamping on every target, since each target is later sampled
        // as the next draw's source.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    }
    ~RawTarget()
    {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
    }
};

// The floor: the effect's eight blits as raw draws, each binding its target,
// program, orthographic matrix, textures and uniforms and drawing one quad.
void BM_RawGles20GlowFrame(benchmark::State& state)
{
    GlowWorld& world = World();
    // The second argument picks the shader's pass: pass 2 of the screen-blend shader serves as the
    // downsample, pass 0 as the final blend.
    const GLuint downsample = Benchmarking::CompileRawProgram(world.shaderTexts["GlowScreenBlend.shader"], 2);
    const GLuint screenBlend = Benchmarking::CompileRawProgram(world.shaderTexts["GlowScreenBlend.shader"], 0);
    const GLuint bright = Benchmarking::CompileRawProgram(world.shaderTexts["GlowBrightPass.shader"], 0);
    const GLuint blur = Benchmarking::CompileRawProgram(world.shaderTexts["SeparableBlur.shader"], 0);
    if (downsample == 0 || screenBlend == 0 || bright == 0 || blur == 0) {
        state.SkipWithError("a program did not link");
        return;
    }
    {
        // The targets live in this inner block so they are deleted before the programs are.
        RawTarget source(kWidth, kHeight), destination(kWidth, kHeight), half(kWidth / 2, kHeight / 2);
        RawTarget quarter1(kWidth / 4, kHeight / 4), quarter2(kWidth / 4, kHeight / 4), quarter3(kWidth / 4, kHeight / 4);
        // x, y, z, u, v: the blit's unit quad as two triangles.
        const float quad[6][5] = {{0, 0, 0.1f, 0, 0}, {0, 1, 0.1f, 0, 1}, {1, 1, 0.1f, 1, 1},
                                  {0, 0, 0.1f, 0, 0}, {1, 1, 0.1f, 1, 1}, {1, 0, 0.1f, 1, 0}};
        // Column-major: x' = 2x - 1 and y' = 2y - 1, so the quad's corners 0 and 1 map to -1 and
        // 1, filling the target's viewport.
        const float ortho[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -2.0f / 101.0f, 0, -1, -1, -99.0f / 101.0f, 1};
        // 480 / 320 = 1.5, and spread = 3 / 512, about 0.00586; the horizontal blur offset is
        // spread / aspect, about 0.0039.
        const float aspect = static_cast<float>(kWidth) / kHeight;
        const float spread = 2.0f * 1.5f / 512.0f;

        // Uniform locations looked up once, as the device caches them.
        const auto location = [](GLuint program, const char* name) { return glGetUniformLocation(program, name); };
        struct Locations {
            GLint mvp;
            GLint mainTex;
        };
        // Keyed by program name; the location and mainTex entries every draw needs.
        std::map<GLuint, Locations> common;
        for (GLuint program : {downsample, screenBlend, bright, blur})
            common[program] = {location(program, "glstate_matrix_mvp"), location(program, "_MainTex")};
        const GLint brightCut = location(bright, "_BrightCut");
        const GLint glowMask = location(bright, "_GlowMask");
        const GLint blurOffsets = location(blur, "_BlurOffsets");
        const GLint pictureTex = location(screenBlend, "_PictureTex");
        const GLint strength = location(screenBlend, "_Strength");

        // One blit: bind the destination's framebuffer, set the viewport to its size, bind the
        // program, matrix and source texture on unit 0, set the pass's own uniforms, then draw the
        // six vertices from the client-side quad array.
        const auto draw = [&](const RawTarget& from, const RawTarget& to, GLuint program,
                              const std::function<void()>& uniforms) {
            const Locations& at = common[program];
            glBindFramebuffer(GL_FRAMEBUFFER, to.framebuffer);
            glViewport(0, 0, to.width, to.height);
            glUseProgram(program);
            glUniformMatrix4fv(at.mvp, 1, GL_FALSE, ortho);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, from.texture);
            glUniform1i(at.mainTex, 0);
            uniforms();
            glEnableVertexAttribArray(0);
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(quad[0]), &quad[0][0]);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(quad[0]), &quad[0][3]);
            glDrawArrays(GL_TRIANGLES, 0, 6);
        };
        const auto none = [] {};
        // Returns a closure that holds its own copy of x and y, so each blur pass keeps its
        // direction.
        const auto offsets = [&](float x, float y) { return [=] { glUniform4f(blurOffsets, x, y, 0.0f, 0.0f); }; };
        for (auto _ : state) {
            // Two downsamples: 480 x 320 to 240 x 160 to 120 x 80.
            draw(source, half, downsample, none);
            draw(half, quarter1, downsample, none);
            // The bright pass writes into quarter2, which after this only feeds the first blur.
            draw(quarter1, quarter2, bright, [&] {
                glUniform4f(brightCut, 0.5f, 2.0f, 0.0f, 0.0f);
                glUniform1f(glowMask, 0.5f);
            });
            // Vertical and horizontal blur alternate, twice each; the ping-pong between quarter3
            // and quarter1 means no draw samples the texture it renders into.
            draw(quarter2, quarter3, blur, offsets(0.0f, spread));
            draw(quarter3, quarter1, blur, offsets(spread / aspect, 0.0f));
            draw(quarter1, quarter3, blur, offsets(0.0f, spread));
            draw(quarter3, quarter1, blur, offsets(spread / aspect, 0.0f));
            // The blurred glow is on unit 0 and the full-size original picture on unit 1; the
            // blend writes the 480 x 320 destination.
            draw(quarter1, destination, screenBlend, [&] {
                glActiveTexture(GL_TEXTURE1);
                glBindTexture(GL_TEXTURE_2D, source.texture);
                glUniform1i(pictureTex, 1);
                glUniform1f(strength, 1.0f);
            });
            glFinish();
        }
    }
    state.SetItemsProcessed(state.iterations() * kBlitsPerFrame);
    // The programs were linked before the targets' block and are deleted only after it, once per
    // run.
    for (GLuint program : {downsample, screenBlend, bright, blur})
        glDeleteProgram(program);
}
BENCHMARK(BM_RawGles20GlowFrame)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace Velto
