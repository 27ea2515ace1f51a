/*
 * Holds the process-wide keyword queries in a replaceable slot whose default is
 * NullKeywordQueries. The null answers log one warning on first use and otherwise report no
 * keyword known or active.
 */
#include "External/shadertext/Library/KeywordQueries.h"

#include "Runtime/Utilities/InstalledImplementation.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto::ShaderText {

namespace {

constinit InstalledImplementation<KeywordQueries, NullKeywordQueries> g_KeywordQueries;

} // namespace

KeywordQueries& GetKeywordQueries()
{
    return g_KeywordQueries.Get();
}

void SetKeywordQueries(KeywordQueries* queries)
{
    g_KeywordQueries.Install(queries);
}

bool IsNullKeywordQueriesInstalled()
{
    return g_KeywordQueries.IsNull();
}

int NullKeywordQueries::RegisterKeyword(const std::string&)
{
    LogOnce();
    // 32 lies past bit 31, so it sets no bit of a 32-bit keyword mask.
    return 32;
}

uint32_t NullKeywordQueries::GetActiveKeywords()
{
    LogOnce();
    return 0;
}

int NullKeywordQueries::FindKeyword(const char*)
{
    LogOnce();
    return -1;
}

void NullKeywordQueries::LogOnce()
{
    if (m_Warning.First())
        VELTO_WARNING("Shaders: no keyword queries are installed; keyword names give no number and no keyword is "
                      "active");
}

} // namespace Velto::ShaderText
