#include "Runtime/GfxDevice/opengles20/ProgramBinaryCacheGLES20.h"

#include "Runtime/GfxDevice/opengles20/GpuProgramsGLES20.h"
#include "Runtime/GfxDevice/opengles20/ShaderGeneratorGLES20.h"
#include "Runtime/Utilities/Sha256.h"

#include "Support/GlesDrawFixture.h"
#include "Support/GlslTintProgram.h"
#include "Support/ScopedShaderPropertyNames.h"
#include "tests/Support/TemporaryDirectory.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <GLES2/gl2.h>

using namespace Velto;

namespace {

namespace fs = std::filesystem;

const char* const kTintProgram = Testing::kTintProgramText;

// A stored program's header: the magic, the format, the length, then the
// key and the binary's SHA-256 in hexadecimal.
constexpr size_t kStoredKeyOffset = 4 + 4 + 4;
constexpr size_t kStoredDigestOffset = kStoredKeyOffset + kSha256HexLength;
constexpr size_t kStoredHeaderLength = kStoredDigestOffset + kSha256HexLength;

int32_t LookupTintName(const char* name)
{
    const int32_t builtin = TagBuiltinShaderPropertyName(name);
    return builtin != -1 ? builtin : (std::string_view(name) == "tint" ? 0 : 1);
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every test runs on a headless context with the programs kept in a folder
// of its own.
class ProgramBinaryCacheGLES20 : public Testing::GlesDrawFixture {
protected:
    void SetUp() override
    {
        GlesDrawFixture::SetUp();
        if (!GetGraphicsCaps().hasProgramBinary)
            GTEST_SKIP() << "the context cannot give program binaries";
        m_Names.emplace(&LookupTintName);
        m_Folder = fs::path(m_Scratch.Path()) / "programs";
        SetProgramBinaryFolderGLES20(m_Folder.string());
        InvalidateCurrentProgramGLES20();
    }
    void TearDown() override
    {
        SetProgramBinaryFolderGLES20(std::string());
        DeleteFixedFunctionPrograms();
        m_Names.reset();
        InvalidateCurrentProgramGLES20();
        GlesDrawFixture::TearDown();
    }

    // The files of the folder.
    std::vector<fs::path> StoredFiles() const
    {
        std::vector<fs::path> files;
        std::error_code ignored;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_Folder, ignored))
            files.push_back(entry.path());
        return files;
    }

    // Shaders attached to the program: none when it was loaded whole.
    static GLint AttachedShaders(GLuint program)
    {
        GLint count = -1;
        glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
        return count;
    }

    // Draws a quad over the target with the program, tinted, in the device's
    // fog mode; returns the variant drawn.
    static int DrawTinted(GlslGpuProgramGLES20& program)
    {
        ShaderText::ShaderPropertySheet props;
        props.SetVector(LookupTintName("tint"), Vector4f(1.0f, 1.0f, 0.0f, 1.0f));
        const int variant = ApplyGlslProgramGLES20(program, &props);
        static const GLfloat kQuad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kQuad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        return variant;
    }

    Testing::TemporaryDirectory m_Scratch;
    fs::path m_Folder;
    std::optional<Testing::ScopedShaderPropertyNames> m_Names;
};

TEST_F(ProgramBinaryCacheGLES20, AProgramLinkedOnceIsLoadedWholeAndDrawsTheSame)
{
    std::array<int, 4> compiledPixel {};
    {
        GlslGpuProgramGLES20 compiled(kTintProgram);
        ASSERT_TRUE(compiled.IsSupported());
        EXPECT_EQ(AttachedShaders(compiled.GetGLProgram(0)), 2);
        DrawTinted(compiled);
        compiledPixel = Pixel(4, 4);
    }
    EXPECT_EQ(compiledPixel, (std::array<int, 4> {255, 255, 0, 255}));
    ASSERT_EQ(StoredFiles().size(), 1u);

    Clear();
    GlslGpuProgramGLES20 loaded(kTintProgram);
    ASSERT_TRUE(loaded.IsSupported());
    EXPECT_EQ(AttachedShaders(loaded.GetGLProgram(0)), 0);
    EXPECT_EQ(loaded.GetChannelAssigns()->GetSourceForTarget(kVertexTargetPosition), kVertexChannelPosition);
    DrawTinted(loaded);
    EXPECT_EQ(Pixel(4, 4), compiledPixel);
    EXPECT_EQ(StoredFiles().size(), 1u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ProgramBinaryCacheGLES20, AFogVariantIsKeptApartFromItsBaseAndLoadedWhole)
{
    GetGfxDevice().EnableFog(Testing::LinearFogToBlue());
    std::array<int, 4> compiledPixel {};
    {
        GlslGpuProgramGLES20 compiled(kTintProgram);
        ASSERT_EQ(DrawTinted(compiled), kFogLinear);
        compiledPixel = Pixel(4, 4);
    }
    ASSERT_EQ(StoredFiles().size(), 2u);

    Clear();
    GlslGpuProgramGLES20 loaded(kTintProgram);
    ASSERT_EQ(DrawTinted(loaded), kFogLinear);
    EXPECT_EQ(AttachedShaders(loaded.GetGLProgram(kFogLinear)), 0);
    EXPECT_EQ(Pixel(4, 4), compiledPixel);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ProgramBinaryCacheGLES20, AGeneratedProgramIsLoadedWithoutCompilingItsShaders)
{
    FixedFunctionStateGLES20 key;
    key.textureUnitCount = 1;
    key.colorCombiners[0] = key.alphaCombiners[0] = kModulateTexturePrevious;
    ASSERT_NE(GetFixedFunctionProgramGLES20(key)->GetGLProgram(), 0u);
    EXPECT_EQ(GetFixedFunctionCacheCounts().vertexShaders, 1);
    DeleteFixedFunctionPrograms();

    const FixedFunctionProgramGLES20* loaded = GetFixedFunctionProgramGLES20(key);
    ASSERT_NE(loaded->GetGLProgram(), 0u);
    const FixedFunctionCacheCounts counts = GetFixedFunctionCacheCounts();
    EXPECT_EQ(counts.vertexShaders + counts.fragmentShaders, 0);
    EXPECT_EQ(counts.programs, 1);
    EXPECT_GE(loaded->GetParams().GetBuiltinMatrixBindings()[kShaderMatParamMVP].location, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A stored program damaged in each way is passed over: the program is
// compiled again, draws as it should, and a sound file takes the damaged
// one's place (a folder or a FIFO in its place stays as it is).
TEST_F(ProgramBinaryCacheGLES20, ADamagedFileIsPassedOverAndTheProgramCompiledAgain)
{
    struct DamageCase {
        const char* name;
        std::function<void(const fs::path&)> damage;
        bool replaced;
    };
    const auto edit = [](std::function<void(std::string&)> change) {
        return [change](const fs::path& file) {
            std::string bytes = ReadBytes(file);
            change(bytes);
            WriteBytes(file, bytes);
        };
    };
    const std::vector<DamageCase> cases = {
        {"a byte of the binary flipped", edit([](std::string& b) { b[b.size() / 2 + 40] ^= 0x20; }), true},
        {"the last byte cut off", edit([](std::string& b) { b.pop_back(); }), true},
        {"the header alone", edit([](std::string& b) { b.resize(kStoredHeaderLength); }), true},
        {"a byte of the digest changed",
         edit([](std::string& b) { b[kStoredDigestOffset + 8] = b[kStoredDigestOffset + 8] == 'a' ? 'b' : 'a'; }),
         true},
        {"a byte of the key changed",
         edit([](std::string& b) { b[kStoredKeyOffset + 8] = b[kStoredKeyOffset + 8] == 'a' ? 'b' : 'a'; }), true},
        {"the first format: no key in the header",
         edit([](std::string& b) {
             b = "VPB1" + b.substr(4, 8) + b.substr(kStoredDigestOffset, kSha256HexLength)
                 + b.substr(kStoredHeaderLength);
         }),
         true},
        {"another magic", edit([](std::string& b) { b[0] = 'X'; }), true},
        {"a length beyond the file", edit([](std::string& b) { b[11] = 0x7F; }), true},
        {"a binary format the driver does not know",
         edit([](std::string& b) {
             // The digest covers the binary alone: a format the driver does
             // not list is refused before the driver sees it.
             b[4] ^= 0x55;
         }),
         true},
        {"another driver's binary, its digest sound",
         edit([](std::string& b) {
             std::string binary(b.size() - kStoredHeaderLength, '\x5A');
             b = b.substr(0, kStoredDigestOffset) + Sha256Hex(binary) + binary;
         }),
         true},
        {"empty", edit([](std::string& b) { b.clear(); }), true},
        {"a folder in its place",
         [](const fs::path& file) {
             fs::remove(file);
             fs::create_directory(file);
         },
         false},
        {"a FIFO in its place",
         [](const fs::path& file) {
             fs::remove(file);
             ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
         },
         false},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_Folder);
        { GlslGpuProgramGLES20 first(kTintProgram); }
        const std::vector<fs::path> files = StoredFiles();
        ASSERT_EQ(files.size(), 1u);
        const std::string sound = ReadBytes(files[0]);
        c.damage(files[0]);

        Clear();
        GlslGpuProgramGLES20 again(kTintProgram);
        ASSERT_TRUE(again.IsSupported());
        EXPECT_EQ(AttachedShaders(again.GetGLProgram(0)), 2);
        DrawTinted(again);
        EXPECT_EQ(Pixel(4, 4), (std::array<int, 4> {255, 255, 0, 255}));
        if (c.replaced) {
            EXPECT_EQ(ReadBytes(files[0]), sound);
        } else {
            EXPECT_FALSE(fs::is_regular_file(files[0]));
        }
        // Nothing is left beside it.
        EXPECT_EQ(StoredFiles().size(), 1u);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A sync tool or a restore renames or copies the folder's files: a whole,
// sound file then stands under another program's name. Each program is
// compiled again and draws in its own colour, and its own file takes that
// place, so that the next build loads it whole.
TEST_F(ProgramBinaryCacheGLES20, AProgramFileUnderAnotherProgramsNameIsPassedOver)
{
    // The tint program with its colour's channels swapped: yellow comes out cyan.
    std::string swizzledText = kTintProgram;
    const std::string output = "gl_FragColor = tint;";
    swizzledText.replace(swizzledText.find(output), output.size(), "gl_FragColor = tint.bgra;");
    const std::array<int, 4> yellow {255, 255, 0, 255};
    const std::array<int, 4> cyan {0, 255, 255, 255};
    struct MoveCase {
        const char* name;
        std::function<void(const fs::path& tinted, const fs::path& swizzled)> move;
        bool tintedCompiled;
    };
    const std::vector<MoveCase> cases = {
        {"the two files swapped",
         [](const fs::path& tinted, const fs::path& swizzled) {
             const fs::path aside = tinted.string() + ".aside";
             fs::rename(tinted, aside);
             fs::rename(swizzled, tinted);
             fs::rename(aside, swizzled);
         },
         true},
        {"one file copied over the other",
         [](const fs::path& tinted, const fs::path& swizzled) {
             fs::copy_file(tinted, swizzled, fs::copy_options::overwrite_existing);
         },
         false},
    };
    const auto build = [&](const std::string& text, GLint attached, const std::array<int, 4>& colour) {
        Clear();
        GlslGpuProgramGLES20 program(text.c_str());
        ASSERT_TRUE(program.IsSupported());
        EXPECT_EQ(AttachedShaders(program.GetGLProgram(0)), attached);
        DrawTinted(program);
        EXPECT_EQ(Pixel(4, 4), colour);
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_Folder);
        build(kTintProgram, 2, yellow);
        ASSERT_EQ(StoredFiles().size(), 1u);
        const fs::path tinted = StoredFiles()[0];
        build(swizzledText, 2, cyan);
        std::vector<fs::path> files = StoredFiles();
        ASSERT_EQ(files.size(), 2u);
        const fs::path swizzled = files[0] == tinted ? files[1] : files[0];

        c.move(tinted, swizzled);
        build(kTintProgram, c.tintedCompiled ? 2 : 0, yellow);
        build(swizzledText, 2, cyan);
        // Each file holds its own program again.
        build(kTintProgram, 0, yellow);
        build(swizzledText, 0, cyan);
        EXPECT_EQ(StoredFiles().size(), 2u);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A store killed before its rename leaves its temporary file
// ("<key>.program.save-<process ID>-XXXXXX"), which no program's name leads
// to. The next store removes those that no store writes any more (their
// process is gone, or they were left untouched for an hour) and leaves a
// running process's and every other file of the folder.
TEST_F(ProgramBinaryCacheGLES20, TemporaryFilesOfKilledStoresAreRemovedByTheNextStore)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string gone = std::to_string(child);
    const std::string running = std::to_string(getppid());
    const std::string key = std::string(kSha256HexLength, 'a');
    const std::string otherKey = std::string(kSha256HexLength, 'b');

    fs::create_directories(m_Folder);
    // The last two carry the ID of a running process, this one's among them:
    // an earlier process had it, and they are older than any store takes.
    const std::vector<std::string> stale = {key + ".program.save-" + gone + "-Ab12Cd",
                                            otherKey + ".program.save-" + gone + "-Zz99Yy",
                                            otherKey + ".program.save-" + running + "-Old123",
                                            key + ".program.save-" + std::to_string(getpid()) + "-Old456"};
    const std::vector<std::string> kept = {key + ".program.save-" + running + "-Ab12Cd",
                                           "notes.txt.save-" + gone + "-Ab12Cd", key + ".program.save-x-abcdef",
                                           key + ".program"};
    for (const std::string& name : stale)
        WriteBytes(m_Folder / name, "half a program");
    for (const std::string& name : kept)
        WriteBytes(m_Folder / name, "not a killed store's");
    for (const std::string& old : {stale[2], stale[3]})
        fs::last_write_time(m_Folder / old, fs::file_time_type::clock::now() - std::chrono::hours(2));

    GlslGpuProgramGLES20 program(kTintProgram);
    ASSERT_TRUE(program.IsSupported());
    EXPECT_EQ(AttachedShaders(program.GetGLProgram(0)), 2);

    std::set<std::string> names;
    for (const fs::path& file : StoredFiles())
        names.insert(file.filename().string());
    for (const std::string& name : stale)
        EXPECT_EQ(names.count(name), 0u) << name;
    for (const std::string& name : kept)
        EXPECT_EQ(names.count(name), 1u) << name;
    // What is left besides them is the program just stored.
    EXPECT_EQ(names.size(), kept.size() + 1);
}

TEST_F(ProgramBinaryCacheGLES20, WithoutAUsableFolderProgramsAreCompiledEveryTime)
{
    struct FolderCase {
        const char* name;
        std::function<std::string()> folder;
    };
    const std::vector<FolderCase> cases = {
        {"no folder", [] { return std::string(); }},
        {"a file where the folder would be",
         [this] {
             WriteBytes(m_Folder, "not a folder");
             return m_Folder.string();
         }},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_Folder);
        const std::string folder = c.folder();
        SetProgramBinaryFolderGLES20(folder);
        EXPECT_EQ(ProgramBinaryPathGLES20("0").empty(), folder.empty());
        for (int run = 0; run < 2; ++run) {
            GlslGpuProgramGLES20 program(kTintProgram);
            ASSERT_TRUE(program.IsSupported());
            EXPECT_EQ(AttachedShaders(program.GetGLProgram(0)), 2);
        }
    }
}

// A full folder: storing one more program removes the oldest programs down to
// three quarters of the most it keeps; the new program and other files stay.
TEST_F(ProgramBinaryCacheGLES20, AFullFolderLetsItsOldestProgramsGo)
{
    fs::create_directories(m_Folder);
    const auto now = fs::file_time_type::clock::now();
    for (size_t i = 0; i < kMaxStoredProgramsGLES20; ++i) {
        const fs::path file = m_Folder / (std::to_string(1000 + i) + ".program");
        WriteBytes(file, "an old program");
        // File 1000 is the oldest.
        fs::last_write_time(file, now - std::chrono::hours(1000) + std::chrono::minutes(i));
    }
    WriteBytes(m_Folder / "notes.txt", "not a program");

    GlslGpuProgramGLES20 program(kTintProgram);
    ASSERT_TRUE(program.IsSupported());

    const size_t keep = kMaxStoredProgramsGLES20 * 3 / 4;
    size_t programs = 0;
    for (const fs::path& file : StoredFiles())
        programs += file.extension() == ".program" ? 1 : 0;
    EXPECT_EQ(programs, keep);
    EXPECT_TRUE(fs::exists(m_Folder / "notes.txt"));
    EXPECT_FALSE(fs::exists(m_Folder / "1000.program"));
    const size_t firstKept = 1000 + kMaxStoredProgramsGLES20 + 1 - keep;
    EXPECT_FALSE(fs::exists(m_Folder / (std::to_string(firstKept - 1) + ".program")));
    EXPECT_TRUE(fs::exists(m_Folder / (std::to_string(firstKept) + ".program")));
    // The program just stored is the newest: it stays, and the next build loads it.
    GlslGpuProgramGLES20 again(kTintProgram);
    EXPECT_EQ(AttachedShaders(again.GetGLProgram(0)), 0);
}

TEST_F(ProgramBinaryCacheGLES20, TheKeyFollowsEveryFieldAndTheRenderer)
{
    const std::string key = ProgramBinaryKeyGLES20("by-text", "vertex", "fragment");
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(ProgramBinaryKeyGLES20("by-text", "vertex", "fragment"), key);
    EXPECT_NE(ProgramBinaryKeyGLES20("every-attribute", "vertex", "fragment"), key);
    EXPECT_NE(ProgramBinaryKeyGLES20("by-text", "vertex ", "fragment"), key);
    EXPECT_NE(ProgramBinaryKeyGLES20("by-text", "vertex", "fragment "), key);
    // The fields cannot run into each other.
    EXPECT_NE(ProgramBinaryKeyGLES20("by-text", "vertexf", "ragment"), key);
    const std::string version = GetGraphicsCaps().versionString;
    GetGraphicsCaps().versionString += " (another build)";
    EXPECT_NE(ProgramBinaryKeyGLES20("by-text", "vertex", "fragment"), key);
    GetGraphicsCaps().versionString = version;
}

} // namespace
