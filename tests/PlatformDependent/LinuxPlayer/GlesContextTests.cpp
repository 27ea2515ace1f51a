/*
 * Tests the GLES context layer in two parts: parsing a GL_VERSION string into a major version and
 * an API, and creating headless contexts through CreateHeadlessGlesContext. The version test is
 * table driven, and each row's expected major is also fed to GlesApiForMajorVersion, so both
 * functions are checked as a chain. The context tests check three things: a new context is
 * current, it reports the expected API and version, and contexts can be switched, restored and
 * destroyed in any order while a later context still works.
 */
#include "PlatformDependent/LinuxPlayer/EglContextProvider.h"
#include "PlatformDependent/LinuxPlayer/GlesContext.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <GLES2/gl2.h>

using namespace Velto;

namespace {

// One row of the version table: the input string, the major version it should parse to, and the
// API that major maps to.
struct VersionCase {
    const char* version;
    int major;
    int api;
};

TEST(GlesContextTests, ParsesTheMajorVersionOfEsVersionStrings)
{
    // Majors 3 and 2 both map to the ES 2.0 API, and 1 maps to ES 1.1. All of these give 0 and no
    // API: a desktop string, a profile tag with no number, a non-numeric version, an empty string
    // and null.
    const VersionCase cases[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", 3, kGlesApiES20},
        {"OpenGL ES 2.0 Mesa 22.3.6", 2, kGlesApiES20},
        {"OpenGL ES-CM 1.1 Mesa 22.3.6", 1, kGlesApiES11},
        {"OpenGL ES-CL 1.0", 1, kGlesApiES11},
        {"4.6 (Core Profile) Mesa 22.3.6", 0, kGlesApiNone},
        {"OpenGL ES", 0, kGlesApiNone},
        {"OpenGL ES-", 0, kGlesApiNone},
        {"OpenGL ES-CM", 0, kGlesApiNone},
        {"OpenGL ES x.y", 0, kGlesApiNone},
        {"", 0, kGlesApiNone},
        {nullptr, 0, kGlesApiNone},
    };
    for (const VersionCase& c : cases) {
        // Labels each failure with its input string, and gives the null row a printable label.
        SCOPED_TRACE(c.version != nullptr ? c.version : "(null)");
        EXPECT_EQ(ParseGlesMajorVersion(c.version), c.major);
        // Maps the expected major rather than the parsed one, so a parse failure is not reported
        // twice.
        EXPECT_EQ(GlesApiForMajorVersion(c.major), c.api);
    }
}

// True only when MESA_GLES_VERSION_OVERRIDE is exactly "2.0". The driver is then expected to
// report ES 2 exactly.
bool StrictES20()
{
    const char* override = std::getenv("MESA_GLES_VERSION_OVERRIDE");
    return override != nullptr && std::string(override) == "2.0";
}

TEST(GlesContextTests, HeadlessContextPrefersES20)
{
    const auto context = CreateHeadlessGlesContext(GlesApiChoice::kPreferES20);
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(context->IsCurrent());
    EXPECT_EQ(context->GetApi(), kGlesApiES20);
    // kPreferES20 may yield a newer ES context, which still reports the ES 2.0 API (major 3 maps
    // there in the table). So only a lower bound is checked unless the override pins the version.
    EXPECT_GE(context->GetMajorVersion(), 2);
    if (StrictES20()) {
        EXPECT_EQ(context->GetMajorVersion(), 2);
    }
    EXPECT_TRUE(context->GetFramebufferFunctions().HasFramebufferObjects());
    // Creating and probing the context must leave no pending GL error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(GlesContextTests, HeadlessContextCanBeForcedToES11)
{
    const auto context = CreateHeadlessGlesContext(GlesApiChoice::kForceES11);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->GetApi(), kGlesApiES11);
    EXPECT_EQ(context->GetMajorVersion(), 1);
    // The OES entry points come from the procedure lookup.
    EXPECT_TRUE(context->GetFramebufferFunctions().HasFramebufferObjects());
    // On ES 1.1 the version string carries the "ES-CM 1.1" profile tag, which the parser maps to
    // major 1.
    EXPECT_NE(std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))).find("ES-CM 1.1"),
              std::string::npos);
}

TEST(GlesContextTests, ContextsShareTheDisplayAndOutliveEachOther)
{
    // Each creation makes its new context current, so after both calls only second is current.
    auto first = CreateHeadlessGlesContext(GlesApiChoice::kPreferES20);
    auto second = CreateHeadlessGlesContext(GlesApiChoice::kForceES11);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->IsCurrent());
    EXPECT_FALSE(first->IsCurrent());

    // RestorePreviousContext returns to whichever context was current before
    // MakeCurrentRememberingPrevious, here second.
    first->MakeCurrentRememberingPrevious();
    EXPECT_TRUE(first->IsCurrent());
    first->RestorePreviousContext();
    EXPECT_TRUE(second->IsCurrent());

    // Destroying first must not end the display second still uses: second can be made current
    // again and still answers GL queries.
    first.reset();
    ASSERT_TRUE(second->MakeCurrent());
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    second.reset();

    // The display comes back for the next context.
    const auto third = CreateHeadlessGlesContext(GlesApiChoice::kPreferES20);
    ASSERT_NE(third, nullptr);
    // GL queries now go to third, which creation made current.
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
}

} // namespace
