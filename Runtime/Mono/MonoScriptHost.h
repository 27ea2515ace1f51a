#pragma once
#include "Runtime/BaseClasses/ScriptHost.h"

namespace Velto {

// The embedded Mono runtime as the engine's script host: the GUI event
// manager's calls reach script behaviours' OnGUI and the managed GUI
// utility's static methods. Each answers as a player without scripts while
// the engine assembly is not loaded. Main thread only.
class MonoScriptHost final : public ScriptHost {
public:
    const char* GetName() const override { return "Mono script host"; }

    // ---- GUI passes ----
    bool DoGUI(Behaviour& behaviour, const InputEvent& event, bool useLayout, bool layoutFlag, bool endWindows,
        int skinIndex) override;
    bool UsesGUILayout(const Behaviour& behaviour) override;
    // BeginGUI and BeginWindows for the in-game windows with the windows'
    // list; the behaviour given the end-windows flag ends them.
    bool DoWindows(const InputEvent& event) override;
    bool BeginTabControlSearch() override;
    bool EndTabControlSearch(int direction) override;
    void SetKeyboardControl(int controlID) override;
};

// The process's one Mono script host (the composition root installs it).
MonoScriptHost& GetMonoScriptHost();

} // namespace Velto
