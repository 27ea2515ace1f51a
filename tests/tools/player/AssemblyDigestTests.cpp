// The bundle's assemblies against the digests the content tool wrote beside
// them ("Data/Managed/sha256sums"): the player refuses a damaged assembly
// with one line and status 1 before the script runtime reads it.
#include "Runtime/Mono/AssemblyDigests.h"
#include "Support/TemporaryDirectory.h"
#include "Support/TestPaths.h"
#include "tools/player/PlayerRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace Velto {
namespace {

namespace fs = std::filesystem;

// The lines of a run that are not the player shell's "-> " progress lines.
std::vector<std::string> MessageLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream text(output);
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("-> ", 0) != 0)
            lines.push_back(line);
    }
    return lines;
}

std::string CopyDemoBundle(const Testing::TemporaryDirectory& folder)
{
    const std::string bundle = folder / "bundle";
    fs::copy(VELTO_DEMO_BUNDLE, bundle, fs::copy_options::recursive);
    return bundle;
}

void FlipByte(const std::string& path, size_t offset)
{
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekg(static_cast<std::streamoff>(offset));
    const char byte = static_cast<char>(file.get() ^ 0x20);
    file.seekp(static_cast<std::streamoff>(offset));
    file.put(byte);
}

TEST(AssemblyDigestTests, TheDemoBundleListsADigestForEachOfItsAssembliesAndTheirSymbols)
{
    const std::string digests = ReadText(VELTO_DEMO_BUNDLE + "/Data/Managed/sha256sums");
    for (const char* name : {"VeltoEngine.dll", "DemoScripts.dll", "Assembly-VeltoScript.dll", "Assembly-CSharp.dll",
                             "VeltoScript.Lang.dll", "VeltoEngine.dll.mdb", "DemoScripts.dll.mdb"}) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadText(VELTO_DEMO_BUNDLE + "/Data/Managed/" + name);
        ASSERT_FALSE(bytes.empty());
        EXPECT_NE(digests.find(AssemblyDigest(bytes) + "  " + name + "\n"), std::string::npos) << digests;
    }
}

// One changed byte anywhere in the engine's assembly, twenty places from its
// header to its end: each run stops at once with the one line.
TEST(AssemblyDigestTests, OneDamagedByteOfTheEngineAssemblyIsRefusedWithOneLineAndStatusOne)
{
    Testing::TemporaryDirectory folder;
    const std::string bundle = CopyDemoBundle(folder);
    const std::string assembly = bundle + "/Data/Managed/VeltoEngine.dll";
    const size_t size = fs::file_size(assembly);
    const std::string expected = "Script assembly '" + bundle +
                                 "/Data/Managed/VeltoEngine.dll' is damaged: its SHA-256 digest is not the one "
                                 "the bundle lists; the player does not start";
    constexpr int kRuns = 20;
    for (int run = 0; run < kRuns; ++run) {
        const size_t offset = run == 0 ? 0 : size * run / kRuns + 13;
        SCOPED_TRACE("byte " + std::to_string(offset));
        FlipByte(assembly, offset);
        const PlayerRun result = RunPlayer({"--fast", "--frames", "2", bundle});
        FlipByte(assembly, offset);
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_EQ(MessageLines(result.output), std::vector<std::string>{expected}) << result.output;
    }
    // The byte put back, the bundle runs.
    const PlayerRun result = RunPlayer({"--fast", "--frames", "2", bundle});
    EXPECT_EQ(result.status, 0) << result.output;
}

// Replaces the named assembly (or symbol file) with a FIFO, which no one
// ever writes to.
void PutFifoInPlace(const std::string& path)
{
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
}

// Rewrites the digest file through the change.
void EditDigests(const std::string& managed, void (*change)(std::string& text))
{
    std::string text = ReadText(managed + "/sha256sums");
    change(text);
    std::ofstream(managed + "/sha256sums", std::ios::binary | std::ios::trunc) << text;
}

// What else the check refuses, each with one line and status 1, before the
// script runtime starts: a damaged game assembly, the script language's
// module (which the runtime loads itself) or an assembly's symbols; an
// assembly or symbol file that is no regular file (never opened: a FIFO
// would hold the start for good); a digest file that is missing, damaged,
// no regular file, lists nothing or leaves out an assembly of the folder
// (either would start the game without those scripts). A digest file with
// CRLF line ends is read as with LF ones: the game starts with its scripts.
TEST(AssemblyDigestTests, DigestFilesAndAssembliesThatDoNotAgreeAreRefusedWithOneLine)
{
    struct Case {
        const char* name;
        void (*damage)(const std::string& managed);
        const char* line;   // MANAGED stands for the bundle's managed folder; null: the bundle runs
    };
    const Case cases[] = {
        {"a damaged game assembly", [](const std::string& managed) { FlipByte(managed + "/DemoScripts.dll", 600); },
         "Script assembly 'MANAGED/DemoScripts.dll' is damaged: its SHA-256 digest is not the one the bundle lists; "
         "the player does not start"},
        {"a damaged script language module",
         [](const std::string& managed) { FlipByte(managed + "/VeltoScript.Lang.dll", 700); },
         "Script assembly 'MANAGED/VeltoScript.Lang.dll' is damaged: its SHA-256 digest is not the one the bundle "
         "lists; the player does not start"},
        {"damaged symbols of the engine's assembly",
         [](const std::string& managed) { FlipByte(managed + "/VeltoEngine.dll.mdb", 100); },
         "Script assembly 'MANAGED/VeltoEngine.dll.mdb' is damaged: its SHA-256 digest is not the one the bundle "
         "lists; the player does not start"},
        {"no digest file", [](const std::string& managed) { fs::remove(managed + "/sha256sums"); },
         "The bundle's assemblies cannot be checked: MANAGED/sha256sums: it is missing; rebuild the bundle with "
         "velto-content"},
        {"a digest file that is a FIFO",
         [](const std::string& managed) {
             fs::remove(managed + "/sha256sums");
             mkfifo((managed + "/sha256sums").c_str(), 0600);
         },
         "The bundle's assemblies cannot be checked: MANAGED/sha256sums: it is not a regular file; rebuild the "
         "bundle with velto-content"},
        {"a digest line cut short",
         [](const std::string& managed) { std::ofstream(managed + "/sha256sums") << "0123abcd  VeltoEngine.dll\n"; },
         "The bundle's assemblies cannot be checked: MANAGED/sha256sums:1: not a line '<64 hexadecimal digits>  "
         "ASSEMBLY'; rebuild the bundle with velto-content"},
        {"a digest line naming a path",
         [](const std::string& managed) {
             std::ofstream(managed + "/sha256sums") << std::string(64, 'a') << "  ../mainData\n";
         },
         "The bundle's assemblies cannot be checked: MANAGED/sha256sums:1: not a line '<64 hexadecimal digits>  "
         "ASSEMBLY'; rebuild the bundle with velto-content"},
        {"an empty digest file", [](const std::string& managed) { std::ofstream(managed + "/sha256sums"); },
         "The bundle's assemblies cannot be checked: MANAGED/sha256sums: it lists no assembly; rebuild the bundle "
         "with velto-content"},
        {"a digest file without the line of a game assembly",
         [](const std::string& managed) {
             EditDigests(managed, [](std::string& text) {
                 const size_t name = text.find("  DemoScripts.dll\n");
                 const size_t start = text.rfind('\n', name) + 1;
                 text.erase(start, text.find('\n', name) + 1 - start);
             });
         },
         "The bundle's assemblies cannot be checked: MANAGED/sha256sums: it has no line for 'DemoScripts.dll'; "
         "rebuild the bundle with velto-content"},
        {"a digest file with CRLF line ends",
         [](const std::string& managed) {
             EditDigests(managed, [](std::string& text) {
                 for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
                     text.insert(at, "\r");
             });
         },
         nullptr},
        {"a FIFO as the engine's assembly",
         [](const std::string& managed) { PutFifoInPlace(managed + "/VeltoEngine.dll"); },
         "Script assembly 'MANAGED/VeltoEngine.dll' is not a regular file; the player does not start"},
        {"a FIFO as a game assembly's symbols",
         [](const std::string& managed) { PutFifoInPlace(managed + "/DemoScripts.dll.mdb"); },
         "Script assembly 'MANAGED/DemoScripts.dll.mdb' is not a regular file; the player does not start"},
        {"a folder as the engine's assembly",
         [](const std::string& managed) {
             fs::remove(managed + "/VeltoEngine.dll");
             fs::create_directory(managed + "/VeltoEngine.dll");
         },
         "Script assembly 'MANAGED/VeltoEngine.dll' is not a regular file; the player does not start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::TemporaryDirectory folder;
        const std::string bundle = CopyDemoBundle(folder);
        const std::string managed = bundle + "/Data/Managed";
        c.damage(managed);
        const PlayerRun result = RunPlayer({"--fast", "--frames", "2", bundle});
        if (c.line == nullptr) {
            // The demo's scripts ran.
            EXPECT_EQ(result.status, 0) << result.output;
            EXPECT_NE(result.output.find("Wave Director: wave announcer started"), std::string::npos)
                << result.output;
            EXPECT_EQ(result.output.find("Script assembly"), std::string::npos) << result.output;
            continue;
        }
        std::string expected = c.line;
        expected.replace(expected.find("MANAGED"), 7, managed);
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_EQ(MessageLines(result.output), std::vector<std::string>{expected}) << result.output;
    }
}

} // namespace
} // namespace Velto
