#include "External/shadertext/Library/KeywordQueries.h"

#include "Support/NullImplementationChecks.h"

#include <gtest/gtest.h>

#include <string>

namespace Velto {
namespace {

using namespace ShaderText;

// The questions the shader text asks about keywords, and the answers as text.
std::string Ask(KeywordQueries& queries, size_t question)
{
    switch (question) {
    case 0: return std::to_string(queries.RegisterKeyword("MY_OWN"));
    case 1: return std::to_string(queries.GetActiveKeywords());
    default: return std::to_string(queries.FindKeyword("SPOT"));
    }
}

// Without shader assets: a name gives 32 (nothing in a mask), none is active, none is known.
const char* const kNullAnswers[] = {"32", "0", "-1"};

TEST(KeywordQueriesTests, TheNullQueriesKnowNoKeywordAndLogOnce)
{
    EXPECT_STREQ(NullKeywordQueries().GetName(), "null keyword queries");
    Testing::ExpectTheNullAnswersAndLogsOnce<NullKeywordQueries>(kNullAnswers, "no keyword queries are installed", Ask);
}

TEST(KeywordQueriesTests, InstallingNullBringsBackTheNullQueries)
{
    Testing::ExpectInstallingNullBringsBackTheNull<NullKeywordQueries>(
        &GetKeywordQueries, &SetKeywordQueries, &IsNullKeywordQueriesInstalled, "null keyword queries");
}

} // namespace
} // namespace Velto
