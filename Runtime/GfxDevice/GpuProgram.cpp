/*
 * Turns shader program texts into GpuProgram objects through a process-wide cache keyed by the
 * exact text. CreateGpuProgram inserts a null placeholder and classifies the text by its prefix.
 * It builds a program only for "!!GLES" texts on an ES renderer. Every other kind yields null,
 * sometimes with a console line or an entry in the error list. Each program stores a pointer to
 * its cache key, so Release can remove the entry when the last reference goes; null results stay
 * cached.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <map>

namespace Velto {

namespace {

// Process-wide: program text to program (null when the text gave none).
std::map<std::string, GpuProgram*>& ProgramCache()
{
    static std::map<std::string, GpuProgram*> cache;
    return cache;
}

GpuProgramCacheStats g_CacheStats;

// Program kinds by the prefix of the text.
enum class ProgramKind {
    kGles,   // "!!GLES": GLSL ES for the ES 2.0 renderer
    kAtiFragment,   // "!!ATIfs1.0": dropped long ago
    kForeign,   // desktop GL and other platforms' programs
    kError,   // "!!error": the shader compiler failed on it
    kEmpty,
    kUnknown,
};

const char* const kForeignPrefixes[] = {
    "!!ARBvp1.0",
    "3.0-!!ARBvp1.0",
    "!!ARBfp1.0",
    "3.0-!!ARBfp1.0",
    "!!GLSL",
    "vs_1_1",
    "vs_2_0",
    "vs_3_0",
    "ps_2_0",
    "ps_3_0",
    "vs_dx11",
    "ps_dx11",
    "vs_360",
    "ps_360",
    "sce_vp_rsx",
    "sce_fp_rsx",
    "agal_vs",
    "agal_ps",
};
const char kGlesPrefix[] = "!!GLES";
const char kAtiPrefix[] = "!!ATIfs1.0";
// Characters of an unrecognised text that its error message quotes.
constexpr size_t kQuotedPrefixLength = 10;

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

ProgramKind KindOfText(const char* text)
{
    if (StartsWith(text, kGlesPrefix))
        return ProgramKind::kGles;
    if (StartsWith(text, kAtiPrefix))
        return ProgramKind::kAtiFragment;
    for (const char* prefix : kForeignPrefixes) {
        if (StartsWith(text, prefix))
            return ProgramKind::kForeign;
    }
    // Unlike the prefixes, the error marker must match the whole text.
    if (std::strcmp(text, "!!error") == 0)
        return ProgramKind::kError;
    return text[0] == '\0' ? ProgramKind::kEmpty : ProgramKind::kUnknown;
}

bool RendererRunsGles()
{
    if (!IsGfxDeviceCreated())
        return false;
    const int renderer = GetGfxDevice().GetRenderer();
    return renderer == kGfxRendererOpenGLES20 || renderer == 10;
}

void PrintAtiNotice()
{
    ConsolePrintf("@TODO: found ATIfs1.0 shader; those are not supported anymore\n");
}

GpuProgram* MakeProgram(const std::string& text, std::vector<std::string>& outErrors)
{
    switch (KindOfText(text.c_str())) {
    case ProgramKind::kGles:
        if (!RendererRunsGles())
            return nullptr;
        // sizeof counts the terminator, so this drops the six characters of "!!GLES" and passes on
        // the rest.
        return CreateGlslGpuProgramGLES20(std::string_view(text).substr(sizeof(kGlesPrefix) - 1));
    case ProgramKind::kAtiFragment:
        PrintAtiNotice();
        return nullptr;
    case ProgramKind::kForeign:
        return nullptr;
    case ProgramKind::kError:
        ConsolePrintf("Shader had programs with errors, disabling subshader\n");
        return nullptr;
    case ProgramKind::kEmpty:
        outErrors.push_back("Empty program string");
        return nullptr;
    case ProgramKind::kUnknown:
        // Quotes only the first 10 characters: for the text "hello world" the message shows "hello
        // worl ...".
        outErrors.push_back("Unrecognized program string: " + text.substr(0, kQuotedPrefixLength) + " ...");
        return nullptr;
    }
    return nullptr;
}

} // namespace

GpuProgram::~GpuProgram() = default;

void GpuProgram::Release()
{
    if (--m_RefCount > 0)
        return;
    // The key points into the map node, which std::map keeps in place until it is erased, so the
    // pointer is still valid here. Erasing before delete leaves no entry pointing at a destroyed
    // program.
    if (m_CacheKey != nullptr)
        ProgramCache().erase(*m_CacheKey);
    delete this;
}

GpuProgramGL::~GpuProgramGL()
{
    if (IsGfxDeviceCreated())
        GetGfxDevice().GpuProgramDeleted(this);
}

bool CheckGpuProgramUsable(const char* text)
{
    // A null text counts as usable. So do error, empty and unknown texts (the default case),
    // although CreateGpuProgram returns null for them.
    if (text == nullptr)
        return true;
    switch (KindOfText(text)) {
    case ProgramKind::kGles:
        return RendererRunsGles();
    case ProgramKind::kAtiFragment:
        PrintAtiNotice();
        return false;
    case ProgramKind::kForeign:
        return false;
    default:
        return true;
    }
}

GpuProgram* CreateGpuProgram(const std::string& text, std::vector<std::string>& outErrors)
{
    // The null placeholder is inserted before the program is made. From then on it holds the
    // program, or null, for every later call with this text.
    const auto [entry, inserted] = ProgramCache().try_emplace(text, nullptr);
    if (!inserted) {
        // A hit counts even when the cached result is null. It adds no errors, because outErrors
        // was filled only on the first call.
        ++g_CacheStats.hits;
        if (entry->second != nullptr)
            ++entry->second->m_RefCount;
        return entry->second;
    }
    GpuProgram* program = MakeProgram(text, outErrors);
    entry->second = program;
    if (program != nullptr)
        program->m_CacheKey = &entry->first;
    ++g_CacheStats.created;
    return program;
}

const GpuProgramCacheStats& GetGpuProgramCacheStats()
{
    return g_CacheStats;
}

} // namespace Velto
