#include "Runtime/GUI/GUIModule.h"

#include "Runtime/BaseClasses/EngineModules.h"
#include "Runtime/GUI/GUIEventManager.h"
#include "Runtime/GUI/InputEvent.h"

namespace Velto {

InputEvent MakeInputEventFromTouch(const TouchGUIEvent& touch)
{
    InputEvent event;
    event.type = touch.type;
    event.mousePosition = touch.mousePosition;
    event.delta = Vector2f(0.0f, 0.0f);
    event.button = touch.button;
    event.modifiers = 0;
    event.pressure = touch.pressure;
    event.clickCount = touch.clickCount;
    return event;
}

void InstallGUIDispatchModule()
{
    GUIModule gui = GetEngineModules().gui;
    gui.implementation = "GUI event dispatch, style drawing, GUI texts and text meshes";
    gui.processQueuedGUIEvents = &ProcessQueuedGUIEvents;
    gui.sendRepaintEvent = &SendRepaintEvent;
    gui.collectUnusedTextMeshes = &CollectUnusedTextMeshes;
    gui.queueGUIEvent = [](const TouchGUIEvent& touch) {
        if (GUIEventManager* manager = GetGUIEventManager())
            manager->QueueEvent(MakeInputEventFromTouch(touch));
    };
    InstallGUIModule(gui);
}

} // namespace Velto
