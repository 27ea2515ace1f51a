/*
 * Fills the engine's GUI module entry with the GUI event manager's queued-event and repaint stages
 * and the text-mesh collector, then installs it.
 */
#include "Runtime/GUI/GUIModule.h"

#include "Runtime/BaseClasses/EngineModules.h"
#include "Runtime/GUI/GUIEventManager.h"

namespace Velto {

void InstallGUIDispatchModule()
{
    // A copy of the current entry, so fields not set below keep their installed values.
    GUIModule gui = GetEngineModules().gui;
    gui.implementation = "GUI event dispatch, style drawing, GUI texts and text meshes";
    gui.processQueuedGUIEvents = &ProcessQueuedGUIEvents;
    gui.sendRepaintEvent = &SendRepaintEvent;
    gui.collectUnusedTextMeshes = &CollectUnusedTextMeshes;
    InstallGUIModule(gui);
}

} // namespace Velto
