#include "ManagedTestHost.h"

// The script-language runtime module, and a script assembly compiled against
// it with overflow checks on (managed/ScriptLang, managed-checked).
VELTO_MANAGED_TEST(ScriptLangTests, ScriptArrayTests)
VELTO_MANAGED_TEST(ScriptLangTests, ScriptLoopTests)
VELTO_MANAGED_TEST(ScriptLangTests, CheckedScriptTests)
