#pragma once
#include "Runtime/Utilities/WarningOnce.h"

#include <cstdint>
#include <string>

namespace Velto::ShaderText {

// What the parser and the passes ask of the shader asset code above them
// about shader keywords: the number of each name of a Keywords block, the
// active set that chooses a pass's sub-program and numbers by name. The
// engine's start-up installs the shader keyword registry's answers
// (InstallObjectModelInterfaces); until then NullKeywordQueries answers as though no
// keyword were known or active. Main thread only.
class KeywordQueries {
public:
    virtual ~KeywordQueries() = default;

    // Names the implementation in start-up lines and tests.
    virtual const char* GetName() const = 0;

    // The number of a name of a Keywords block, registering a new name; 32 or
    // more adds nothing to a sub-program's mask.
    virtual int RegisterKeyword(const std::string& name) = 0;
    // Bit k set while keyword k is active.
    virtual uint32_t GetActiveKeywords() = 0;
    // The number of a registered name, -1 when it is not registered.
    virtual int FindKeyword(const char* name) = 0;
};

// Never null: the installed implementation or NullKeywordQueries.
KeywordQueries& GetKeywordQueries();
// Installs the implementation (not owned; it outlives every parse and pass);
// null brings back the null implementation.
void SetKeywordQueries(KeywordQueries* queries);
// True while NullKeywordQueries answers.
bool IsNullKeywordQueriesInstalled();

// The answers without shader assets: every name gives 32 (nothing in a mask),
// no keyword is active and none is known. Logs once, on its first question,
// that no keyword queries are installed.
class NullKeywordQueries final : public KeywordQueries {
public:
    const char* GetName() const override { return "null keyword queries"; }

    int RegisterKeyword(const std::string& name) override;
    uint32_t GetActiveKeywords() override;
    int FindKeyword(const char* name) override;

private:
    void LogOnce();

    WarningOnce m_Warning;
};

} // namespace Velto::ShaderText
