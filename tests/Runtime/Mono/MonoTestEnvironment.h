#pragma once
#include "Runtime/Mono/MonoManager.h"
#include "Support/ConsoleCapture.h"
#include "Support/TemporaryDirectory.h"

#include <string>
#include <vector>

namespace Velto::Testing {

// The file name of the binary's test-script assembly ("TestScripts.dll" for
// the script host's tests).
extern const char* const kScriptAssembly;

// The one runtime of this test binary: started before the first test, with a
// bundle in a temporary folder whose "m_AssemblyNames" are
//   0 VeltoEngine.dll, 1 SkippedAssembly.dll (present, never loaded),
//   2 the binary's test scripts (kScriptAssembly), 3 Missing.dll (absent),
//   4 Corrupt.dll (not an assembly),
// beside every other assembly built for the binary (found through the
// runtime's search path when a loaded assembly refers to it),
// loaded once by the manager in slot 5 while the console and the log were
// captured. The object model is initialised first, as the player does.
class MonoTestEnvironment {
public:
    static MonoTestEnvironment& Get();

    MonoManager& Manager() { return *m_Manager; }
    MonoManager::AssemblyLoadResult LoadResult() const { return m_LoadResult; }
    const std::string& LoadConsole() const { return m_LoadConsole; }
    const std::vector<ConsoleCapture::Report>& LoadReports() const { return m_LoadReports; }
    const std::string& BundlePath() const { return m_Bundle.Path(); }
    std::string DataFolder() const { return m_Bundle / "Data"; }

    MonoImage* ScriptsImage() const { return m_Manager->GetAssemblyImage(2); }
    MonoClass* ScriptClass(const char* name) const;
    // A new object of a test-script class, its constructor run.
    MonoObject* NewScriptObject(const char* className) const;
    // The 1-based line of the test script holding the marker comment.
    static int ScriptLine(const char* fileName, const char* marker);

    void SetUp();
    void TearDown();

private:
    TemporaryDirectory m_Bundle;
    MonoManager* m_Manager = nullptr;
    MonoManager::AssemblyLoadResult m_LoadResult = MonoManager::kEngineAssemblyMissing;
    std::string m_LoadConsole;
    std::vector<ConsoleCapture::Report> m_LoadReports;
};

} // namespace Velto::Testing
