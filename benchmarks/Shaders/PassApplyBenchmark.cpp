// Applying one pass with a four-texture sheet against the recording device
// (recording off), against the same device calls made directly; and the
// 64-bone matrix-array product, vector form against scalar form.
#include "External/shadertext/Library/pass.h"
#include "External/shadertext/Library/properties.h"
#include "Runtime/Filters/Deformation/MatrixKernels.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using namespace Velto;

// Installs a recording device with recording off as the global device, then builds one pass whose
// four texture stages and _Color vector are all registered in the sheet; the destructor tears
// these down in reverse order of setup.
struct PassFixture {
    PassFixture()
    {
        auto owned = std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20);
        // The raw pointer is kept before the unique_ptr is moved into SetGfxDevice, which leaves
        // owned empty.
        device = owned.get();
        device->SetRecording(false);
        SetGfxDevice(std::move(owned));
        ShaderText::InitializeGlobals();
        pass = new ShaderText::Pass(ShaderText::kPassNormal);
        pass->m_State.m_Lighting = true;
        pass->m_TextureStages.resize(4);
        const char* names[] = {"_MainTex", "_Detail", "_Mask", "_Ramp"};
        for (int i = 0; i < 4; ++i) {
            // Each stage's name is registered and the sheet gets a texture entry for it, so every
            // texture the pass refers to exists in the sheet.
            pass->m_TextureStages[i].texture = FastPropertyName::LookupOrRegister(names[i]);
            sheet.GetOrCreateTexEnv(pass->m_TextureStages[i].texture);
        }
        pass->m_State.m_Color.ptr = FastPropertyName::LookupOrRegister("_Color");
        sheet.SetVector(pass->m_State.m_Color.ptr, 1, 1, 1, 1);
        // Runs once during setup, so its work stays outside the timed loops.
        pass->IsSupported(&sheet);
    }
    ~PassFixture()
    {
        // The pass is released while the globals and the device it was built against still exist.
        pass->Release();
        ShaderText::CleanupGlobals();
        DestroyGfxDevice();
    }

    RecordingGfxDevice* device;
    ShaderText::ShaderPropertySheet sheet;
    ShaderText::Pass* pass;
};

void BM_ApplyPass(benchmark::State& state)
{
    PassFixture fixture;
    // 10000 applies per iteration, so the reported time divided by 10000 is the cost of one apply.
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i)
            benchmark::DoNotOptimize(fixture.pass->ApplyPass(&fixture.sheet));
    }
}
BENCHMARK(BM_ApplyPass);

void BM_DirectDeviceCalls(benchmark::State& state)
{
    PassFixture fixture;
    GfxDevice& device = GetGfxDevice();
    const ColorRGBAf black(0, 0, 0, 1);
    // The tint is read from the sheet once, outside the loop; it is the (1, 1, 1, 1) stored by the
    // fixture.
    const Vector4f tint = *fixture.sheet.FindVector(FastPropertyName::LookupOrRegister("_Color"));
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            device.DisableFog();
            device.SetGpuPrograms(nullptr, nullptr, &fixture.sheet);
            device.SetFixedFunctionLighting(true, false, 0);
            device.SetMaterial(black, black, black, black, 0.0f);
            device.SetColor(ColorRGBAf(tint.x, tint.y, tint.z, tint.w));
            device.SetBlendState(nullptr, 0.0f);
            device.SetDepthState(nullptr);
            device.SetRasterState(nullptr);
            // Combiners are set only when no GPU program is bound.
            if (!device.IsGpuProgramBound())
                device.SetTextureCombiners(fixture.pass->m_Combiners, &fixture.sheet);
        }
    }
}
BENCHMARK(BM_DirectDeviceCalls);

// Three arrays of 64 matrices (64 * 16 = 1024 floats) and one base matrix, filled from seed 1 in
// [-1, 1), so both kernels see identical inputs.
struct Bones {
    Bones()
    {
        std::mt19937 random(1);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        for (std::vector<float>* array : {&a, &b, &out}) {
            array->resize(64 * 16);
            for (float& f : *array)
                f = value(random);
        }
        for (float& f : base)
            f = value(random);
    }
    std::vector<float> a, b, out;
    float base[16];
};

void BM_BonePalette_SSE(benchmark::State& state)
{
    Bones bones;
    for (auto _ : state) {
        MultiplyMatrixArrayWithBase4x4_SSE(bones.base, bones.a.data(), bones.b.data(), bones.out.data(), 64);
        // Makes the writes to out count as observed, so the product is not dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BonePalette_SSE);

void BM_BonePalette_Scalar(benchmark::State& state)
{
    Bones bones;
    for (auto _ : state) {
        MultiplyMatrixArrayWithBase4x4_Scalar(bones.base, bones.a.data(), bones.b.data(), bones.out.data(), 64);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BonePalette_Scalar);

} // namespace
