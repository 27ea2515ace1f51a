#pragma once

namespace Velto {

class Behaviour;
struct InputEvent;

// What the layers below the script host (the object model, the GUI) ask of
// it: for now the GUI event manager's calls into scripts (behaviours' OnGUI,
// the in-game windows pass, the managed tab search and keyboard control).
// The composition root installs the script host's implementation at
// start-up; until then NullScriptHost answers. Main thread only.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    // Names the implementation in start-up lines and tests.
    virtual const char* GetName() const = 0;

    // ---- GUI passes ----
    // The behaviour's OnGUI for the event; true when it used the event.
    virtual bool DoGUI(Behaviour& behaviour, const InputEvent& event, bool useLayout, bool layoutFlag,
        bool endWindows, int skinIndex) = 0;
    virtual bool UsesGUILayout(const Behaviour& behaviour) = 0;
    // Begins the in-game windows pass for the event; true when it was used.
    virtual bool DoWindows(const InputEvent& event) = 0;
    // The managed tab search; each reports whether the managed class has the method.
    virtual bool BeginTabControlSearch() = 0;
    virtual bool EndTabControlSearch(int direction) = 0;
    // The managed keyboard focus control, stored without notifications.
    virtual void SetKeyboardControl(int controlID) = 0;
};

// Never null: the installed implementation or NullScriptHost.
ScriptHost& GetScriptHost();
// Installs the implementation (not owned; it outlives every call); null
// brings back the null implementation.
void SetScriptHost(ScriptHost* host);
// True while NullScriptHost answers.
bool IsNullScriptHostInstalled();

} // namespace Velto
