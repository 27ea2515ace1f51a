/*
 * Tests the GPU program factory against a recording device. It covers which program texts the
 * current renderer can use and the process-wide cache that shares one reference-counted program
 * per text. It also covers the errors or console lines given for texts that yield no program. Each
 * test installs its device through UseDevice, and TearDown destroys it.
 */
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"

#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Velto;

namespace {

// The program cache is process-wide: every test uses texts of its own.
class GpuProgramTest : public testing::Test {
protected:
    void UseDevice(int renderer)
    {
        // The raw pointer is taken before ownership moves into the global device. It stays valid
        // until TearDown destroys the device.
        auto device = std::make_unique<RecordingGfxDevice>(renderer);
        m_Device = device.get();
        SetGfxDevice(std::move(device));
    }
    void TearDown() override { DestroyGfxDevice(); }

    RecordingGfxDevice* m_Device = nullptr;
    std::vector<std::string> m_Errors;
};

TEST_F(GpuProgramTest, UsableKindsDependOnTheRenderer)
{
    struct Case {
        const char* text;
        bool onES20;
        bool onES11;
    };
    // "!!GLES" text is usable on ES 2.0 only. Desktop and other-platform prefixes are usable on
    // neither renderer. "!!error", empty and unrecognized texts pass the check on both;
    // CreateGpuProgram then reports on them, as TextsWithoutAProgramSayWhy shows.
    const Case cases[] = {
        {"!!GLES\nvoid main() {}", true, false},
        {"!!GLSL\nvoid main() {}", false, false},
        {"!!ARBvp1.0\nEND", false, false},
        {"3.0-!!ARBfp1.0\nEND", false, false},
        {"vs_2_0\ndcl_position v0", false, false},
        {"ps_dx11 ...", false, false},
        {"sce_fp_rsx ...", false, false},
        {"agal_vs ...", false, false},
        {"!!error", true, true},
        {"", true, true},
        {"anything else", true, true},
    };
    for (int renderer : {kGfxRendererOpenGLES20, kGfxRendererOpenGLES}) {
        UseDevice(renderer);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(renderer) + ": " + c.text);
            EXPECT_EQ(CheckGpuProgramUsable(c.text), renderer == kGfxRendererOpenGLES20 ? c.onES20 : c.onES11);
        }
    }
}

TEST_F(GpuProgramTest, AtiFragmentProgramsArePointedOut)
{
    UseDevice(kGfxRendererOpenGLES20);
    Testing::ConsoleCapture capture;
    EXPECT_FALSE(CheckGpuProgramUsable("!!ATIfs1.0\nEND"));
    EXPECT_EQ(CreateGpuProgram("!!ATIfs1.0\nEND # create", m_Errors), nullptr);
    const std::string text = capture.Text();
    const std::string notice = "@TODO: found ATIfs1.0 shader; those are not supported anymore\n";
    // The check and the creation each print the notice once, so it appears twice, and neither adds
    // an error entry.
    EXPECT_EQ(text, notice + notice);
    EXPECT_TRUE(m_Errors.empty());
}

TEST_F(GpuProgramTest, SameTextSharesOneCountedProgram)
{
    UseDevice(kGfxRendererOpenGLES20);
    const std::string text = "!!GLES\n// shared program";
    const GpuProgramCacheStats before = GetGpuProgramCacheStats();
    GpuProgram* first = CreateGpuProgram(text, m_Errors);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetType(), kGpuProgramGLES20);
    EXPECT_TRUE(first->IsSupported());
    EXPECT_EQ(first->GetProgramObject(), first);
    // The stored source is the text after the "!!GLES" prefix, with its leading newline kept.
    EXPECT_EQ(static_cast<GpuProgramGL*>(first)->GetSource(), "\n// shared program");
    GpuProgram* second = CreateGpuProgram(text, m_Errors);
    EXPECT_EQ(second, first);
    // The second creation is a cache hit that adds a reference instead of building a program: hits
    // rise by one and created by one in total.
    EXPECT_EQ(first->GetReferenceCount(), 2);
    EXPECT_EQ(GetGpuProgramCacheStats().hits, before.hits + 1);
    EXPECT_EQ(GetGpuProgramCacheStats().created, before.created + 1);

    first->Release();
    EXPECT_EQ(second->GetReferenceCount(), 1);
    // The device is told of the deletion only when the last reference is released.
    EXPECT_EQ(m_Device->CountCalls("GpuProgramDeleted"), 0);
    second->Release();
    EXPECT_EQ(m_Device->CountCalls("GpuProgramDeleted"), 1);

    // The entry went with the program: the next creation makes a new one.
    GpuProgram* third = CreateGpuProgram(text, m_Errors);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetReferenceCount(), 1);
    EXPECT_EQ(GetGpuProgramCacheStats().created, before.created + 2);
    third->Release();
    EXPECT_TRUE(m_Errors.empty());
}

TEST_F(GpuProgramTest, GlesTextOnTheES11DeviceCachesNoProgram)
{
    UseDevice(kGfxRendererOpenGLES);
    const std::string text = "!!GLES\n// program for ES 1.1";
    const GpuProgramCacheStats before = GetGpuProgramCacheStats();
    EXPECT_EQ(CreateGpuProgram(text, m_Errors), nullptr);
    EXPECT_EQ(CreateGpuProgram(text, m_Errors), nullptr);
    // The first call records the text in the cache (created rises by 1), and the second is
    // answered from it (hits rise by 1). Both return null.
    EXPECT_EQ(GetGpuProgramCacheStats().created, before.created + 1);
    EXPECT_EQ(GetGpuProgramCacheStats().hits, before.hits + 1);
    EXPECT_TRUE(m_Errors.empty());
}

TEST_F(GpuProgramTest, TextsWithoutAProgramSayWhy)
{
    UseDevice(kGfxRendererOpenGLES20);
    struct Case {
        const char* text;
        const char* error;   // null: none
        const char* console;   // printed text
    };
    // An unrecognized text is quoted by its first ten characters followed by " ...", so
    // "0123456789abcdef" is cut to "0123456789" while "short" is kept whole. "!!error" prints a
    // console line instead of an error entry.
    const Case cases[] = {
        {"", "Empty program string", ""},
        {"0123456789abcdef", "Unrecognized program string: 0123456789 ...", ""},
        {"short", "Unrecognized program string: short ...", ""},
        {"!!error", nullptr, "Shader had programs with errors, disabling subshader\n"},
        {"!!GLSL\n// desktop", nullptr, ""},
        {"vs_1_1\n// other platform", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Testing::ConsoleCapture capture;
        m_Errors.clear();
        EXPECT_EQ(CreateGpuProgram(c.text, m_Errors), nullptr);
        if (c.error == nullptr)
            EXPECT_TRUE(m_Errors.empty());
        else
            EXPECT_EQ(m_Errors, std::vector<std::string> {c.error});
        EXPECT_EQ(capture.Text(), c.console);
        // Nothing here goes out as a report, only plain console text.
        EXPECT_TRUE(capture.Reports().empty());
    }
}

} // namespace
