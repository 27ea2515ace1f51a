#pragma once
#include "Runtime/BaseClasses/ScriptHost.h"

namespace Velto {

// The script host of a player without scripts: no behaviour uses layout,
// nothing reports a used event, no managed method runs. Logs once, on its
// first call, that no script host is installed.
class NullScriptHost final : public ScriptHost {
public:
    const char* GetName() const override { return "null script host"; }

    bool DoGUI(Behaviour& behaviour, const InputEvent& event, bool useLayout, bool layoutFlag, bool endWindows,
        int skinIndex) override;
    bool UsesGUILayout(const Behaviour& behaviour) override;
    bool DoWindows(const InputEvent& event) override;
    bool BeginTabControlSearch() override;
    bool EndTabControlSearch(int direction) override;
    void SetKeyboardControl(int controlID) override;

private:
    void LogOnce();

    bool m_Logged = false;
};

} // namespace Velto
