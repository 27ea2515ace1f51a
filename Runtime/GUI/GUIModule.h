#pragma once

// The GUI's entry in the engine modules: the player loop's GUI-event and
// repaint stages go to the GUI event manager. Installed by engine start-up
// after InitGUIEventManager.
namespace Velto {

void InstallGUIDispatchModule();

} // namespace Velto
