#pragma once

// The GUI's entry in the engine modules: the player loop's GUI-event and
// repaint stages and the touch emulation's GUI events go to the GUI event
// manager. Installed by engine start-up after InitGUIEventManager.
namespace Velto {

struct InputEvent;
struct TouchGUIEvent;

// A touch-made GUI event as an input event: no modifiers, character, key
// code or command name, delta (0, 0).
InputEvent MakeInputEventFromTouch(const TouchGUIEvent& touch);

void InstallGUIDispatchModule();

} // namespace Velto
