/*
 * Checks the string path helpers (joining, extensions, last component, parent, backslashes,
 * absolute test, splitting) against tables of input and expected output, then the process-wide
 * folder settings: base folder, bundle data folder, and persistent and cache folders created on
 * demand. The setters change global state, so each test that uses them resets it at its end, and
 * BaseFolderTest does so in TearDown.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include "PlatformDependent/LinuxPlayer/DeviceServices.h"
#include "Support/TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Velto;
using Velto::Testing::TemporaryDirectory;

namespace {

struct BinaryCase {
    const char* a;
    const char* b;
    const char* expected;
};

struct UnaryCase {
    const char* input;
    const char* expected;
};

using UnaryFunction = std::string (*)(std::string_view);

// Runs one helper over each case, tracing the input so a failure names it.
void ExpectUnaryCases(UnaryFunction function, std::initializer_list<UnaryCase> cases)
{
    for (const UnaryCase& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(function(c.input), c.expected);
    }
}

// Restores the base folder a test changed.
class BaseFolderTest : public testing::Test {
protected:
    // Resetting after each test lets the next one start with no base folder, as
    // PathToAbsoluteJoinsRelativePathsToTheBaseFolder first checks.
    void TearDown() override { SetBaseFolderPath(""); }
};

bool IsDirectory(const std::string& path)
{
    struct stat status;
    // True only when stat succeeds and the path is a directory; a regular file gives false.
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

TEST(PathNameUtilityTests, AppendPathComponentJoinsWithExactlyOneSlash)
{
    // A slash is added only when neither side has one at the join, two meeting slashes become one,
    // doubled slashes inside a are kept, and an empty side yields the other unchanged.
    const BinaryCase cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"},   {"", "b", "b"},     {"a", "", "a"},
        {"a/", "b", "a/b"},  {"a", "/b", "a/b"},  {"", "", ""},       {"/", "/b", "/b"},
        {"a//", "b", "a//b"}, {"/x/y", "z.txt", "/x/y/z.txt"},
    };
    for (const BinaryCase& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " + " + c.b);
        EXPECT_EQ(AppendPathComponent(c.a, c.b), c.expected);
    }
}

TEST(PathNameUtilityTests, AppendPathExtensionAddsDotUnlessEmpty)
{
    // An empty extension returns the path unchanged; any other adds a dot even to an empty path,
    // giving ".x".
    const BinaryCase cases[] = {
        {"file", "txt", "file.txt"}, {"file", "", "file"}, {"a/b.c", "d", "a/b.c.d"}, {"", "x", ".x"},
    };
    for (const BinaryCase& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " + " + c.b);
        EXPECT_EQ(AppendPathExtension(c.a, c.b), c.expected);
    }
}

TEST(PathNameUtilityTests, PathWithoutExtensionOnlyInLastComponent)
{
    // Only a dot after the last slash counts, and a name starting with a dot loses everything from
    // it, so ".hidden" becomes "" and "dir/.hidden" keeps "dir/".
    ExpectUnaryCases(&PathWithoutExtension, {
        {"dir.x/file", "dir.x/file"},
        {"dir/file.tar.gz", "dir/file.tar"},
        {"file.txt", "file"},
        {"file", "file"},
        {".hidden", ""},
        {"dir/.hidden", "dir/"},
        {"dir/file.", "dir/file"},
        {"", ""},
    });
}

TEST(PathNameUtilityTests, PathLastComponentAfterLastSlash)
{
    // A trailing slash gives an empty last component.
    ExpectUnaryCases(&PathLastComponent, {
        {"name", "name"},
        {"a/b/c", "c"},
        {"a/b/", ""},
        {"/root", "root"},
        {"", ""},
    });
}

TEST(PathNameUtilityTests, PathParentDirectoryBeforeLastSlash)
{
    // The parent drops only a trailing slash, and a path with a single leading slash has an empty
    // parent, not "/".
    ExpectUnaryCases(&PathParentDirectory, {
        {"name", ""},
        {"a/b/c", "a/b"},
        {"a/b/", "a/b"},
        {"/root", ""},
        {"", ""},
    });
}

TEST(PathNameUtilityTests, ReplaceBackslashesTurnsEveryBackslashIntoSlash)
{
    ExpectUnaryCases(&ReplaceBackslashes, {
        {"a\\b\\c", "a/b/c"},
        {"\\\\x", "//x"},
        {"plain/path", "plain/path"},
        {"", ""},
    });
}

TEST(PathNameUtilityTests, IsAbsolutePathNeedsLeadingSlash)
{
    EXPECT_TRUE(IsAbsolutePath("/"));
    EXPECT_TRUE(IsAbsolutePath("/a/b"));
    EXPECT_FALSE(IsAbsolutePath(""));
    EXPECT_FALSE(IsAbsolutePath("a/b"));
    EXPECT_FALSE(IsAbsolutePath("./a"));
}

TEST(PathNameUtilityTests, SplitStringSkipsEmptyPieces)
{
    struct SplitCase {
        const char* text;
        size_t length;
        const char* separators;
        std::vector<std::string> expected;
    };
    // Any character in separators splits; runs of separators and separators at either end yield no
    // empty pieces.
    const SplitCase cases[] = {
        {"a/b/c", 5, "/", {"a", "b", "c"}},
        {"//a//b/", 7, "/", {"a", "b"}},
        {"a b,c", 5, " ,", {"a", "b", "c"}},
        {"abc", 3, "/", {"abc"}},
        {"", 0, "/", {}},
        {"///", 3, "/", {}},
        {"a/b/c", 3, "/", {"a", "b"}},   // only the given length counts
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitString(c.text, c.length, c.separators), c.expected);
    }
}

TEST_F(BaseFolderTest, PathToAbsoluteJoinsRelativePathsToTheBaseFolder)
{
    // Without a base folder, relative paths pass through unchanged.
    EXPECT_EQ(GetBaseFolderPath(), "");
    EXPECT_EQ(PathToAbsolute("level0"), "level0");

    SetBaseFolderPath("/game/Data/");
    EXPECT_EQ(GetBaseFolderPath(), "/game/Data/");
    EXPECT_EQ(PathToAbsolute("level0"), "/game/Data/level0");
    // Absolute paths ignore the base folder, and an empty path yields the base folder itself.
    EXPECT_EQ(PathToAbsolute("/elsewhere/file"), "/elsewhere/file");
    EXPECT_EQ(PathToAbsolute(""), "/game/Data/");
}

TEST(PathNameUtilityTests, DataFolderIsTheBundleFolderJoinedWithData)
{
    SetBundlePath("/opt/game");
    EXPECT_EQ(GetDataFolderPath(), "/opt/game/Data");
    // With the override cleared, the data folder follows whatever GetBundlePath reports.
    SetBundlePath(nullptr);
    EXPECT_EQ(GetDataFolderPath(), GetBundlePath() + "/Data");
}

TEST(PathNameUtilityTests, PersistentAndCacheFoldersAreCreatedWithTheirParents)
{
    TemporaryDirectory temp;
    const std::string documents = temp / "home/documents/velto";
    const std::string caches = temp / "home/caches/velto";
    // Neither folder exists yet; the getters must create them with their missing parents.
    SetDocumentsFolderPath(documents.c_str());
    SetCachesFolderPath(caches.c_str());

    EXPECT_EQ(GetPersistentDataFolderPath(), documents);
    EXPECT_EQ(GetTemporaryCacheFolderPath(), caches);
    EXPECT_TRUE(IsDirectory(documents));
    EXPECT_TRUE(IsDirectory(caches));

    // Clears the overrides so later tests do not see paths inside this test's temporary directory.
    SetDocumentsFolderPath(nullptr);
    SetCachesFolderPath(nullptr);
}

TEST(PathNameUtilityTests, PersistentAndCacheFoldersAreEmptyWhenMissingOrBlocked)
{
    TemporaryDirectory temp;
    const std::string blocker = temp / "file";
    std::FILE* file = std::fopen(blocker.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // A regular file stands where a parent directory is needed, so the caches folder cannot be
    // created and its getter answers "".
    const std::string blocked = blocker + "/velto";

    // An empty documents path also yields "".
    SetDocumentsFolderPath("");
    SetCachesFolderPath(blocked.c_str());
    EXPECT_EQ(GetPersistentDataFolderPath(), "");
    EXPECT_EQ(GetTemporaryCacheFolderPath(), "");

    SetDocumentsFolderPath(nullptr);
    SetCachesFolderPath(nullptr);
}
