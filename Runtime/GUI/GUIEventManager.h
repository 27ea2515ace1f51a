#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/GUI/InputEvent.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <deque>
#include <vector>

// The native half of the immediate-mode GUI's event loop: the queue of input
// events from the platform layer, the list of behaviours whose script has an
// OnGUI method, and the GUI state that lasts across OnGUI calls (depth, the
// behaviour holding keyboard focus, the mouse-used flag, the tab direction and
// the cursor blink time). Once per player-loop pass it dispatches the queued
// events, and after the on-screen cameras have rendered it sends one repaint.
// Every dispatch runs a layout pass first, orders the layout behaviours by GUI
// depth, places the in-game windows among them and stops an input event at
// the first receiver that uses it; scripts are reached through the ScriptHost
// interface. One instance for the run, main thread only.
namespace Velto {

class Behaviour;

class GUIEventManager {
public:
    GUIEventManager();
    ~GUIEventManager();
    GUIEventManager(const GUIEventManager&) = delete;
    GUIEventManager& operator=(const GUIEventManager&) = delete;

    // Offers an event from the platform layer: moves only become the last
    // event, ignores are dropped, everything else is queued.
    void QueueEvent(const InputEvent& event);
    // Appends a behaviour's GUI node (in registration order); unlinking the
    // node leaves the list.
    void AddGUIBehaviour(ListNode<Behaviour>& node) { m_GUIBehaviours.PushBack(node); }

    // Dispatches every queued event, including those queued meanwhile.
    void ProcessQueuedEvents();
    // The frame's repaint: the last event as type 7.
    void SendRepaint();
    // Dispatches one event (input: an input event, else the repaint pass).
    void DoGUIEvent(InputEvent& event, bool input);

    int GetDepth() const { return m_Depth; }
    void SetDepth(int depth) { m_Depth = depth; }
    bool GetMouseUsed() const { return m_MouseUsed; }
    // Stored only while the repaint pass runs.
    void SetMouseUsed(bool used);
    InstanceID GetKeyboardScriptInstanceID() const { return m_KeyboardScriptInstanceID; }
    void SetKeyboardScriptInstanceID(InstanceID instanceID) { m_KeyboardScriptInstanceID = instanceID; }
    // False without a current behaviour.
    bool CurrentScriptHasKeyboardFocus() const;
    int GetKeyboardDirection() const { return m_KeyboardDirection; }
    void SetKeyboardDirection(int direction) { m_KeyboardDirection = direction; }
    // Stored for the managed GUI; nothing in the engine reads them yet.
    void SetHasKeyboardControl(bool has) { m_HasKeyboardControl = has; }
    bool GetHasKeyboardControl() const { return m_HasKeyboardControl; }
    void SetDidGUIWindowsEatLastEvent(bool ate) { m_DidGUIWindowsEatLastEvent = ate; }
    bool GetDidGUIWindowsEatLastEvent() const { return m_DidGUIWindowsEatLastEvent; }
    // Seconds since start-up when the text cursor last restarted blinking.
    float GetCursorFlashOffset() const { return m_CursorFlashOffset; }
    // The behaviour last called by an input or repaint walk; 0 for none.
    InstanceID GetCurrentBehaviour() const { return m_CurrentBehaviour; }
    bool IsInRepaint() const { return m_InRepaint; }
    const InputEvent& GetLastEvent() const { return m_LastEvent; }
    size_t GetQueuedEventCount() const { return m_Queue.size(); }

private:
    // An entry of the depth-sorted list. The behaviour is kept by instance ID
    // and resolved again before each call: an OnGUI may destroy another
    // behaviour of the list.
    struct DepthEntry {
        int depth;
        InstanceID behaviour;
    };

    void CollectReceivers(InputEvent& event, std::vector<InstanceID>& outLayoutBehaviours);
    void RunLayoutPass(InputEvent& event, const std::vector<InstanceID>& layoutBehaviours);
    void ChooseKeyboardFocus();
    bool RunInputWalk(InputEvent& event);
    void RunRepaintWalk(InputEvent& event);
    bool CallEntry(const DepthEntry& entry, InputEvent& event, bool endWindows);

    List<Behaviour> m_GUIBehaviours;
    std::deque<InputEvent> m_Queue;
    std::vector<DepthEntry> m_DepthSorted;
    InputEvent m_LastEvent;
    int m_Depth = 1;
    int m_KeyboardDirection = 0;
    float m_CursorFlashOffset = 0.0f;
    InstanceID m_KeyboardScriptInstanceID = 0;
    InstanceID m_CurrentBehaviour = 0;
    bool m_MouseUsed = false;
    bool m_InRepaint = false;
    bool m_HasKeyboardControl = false;
    bool m_DidGUIWindowsEatLastEvent = false;
};

// Engine start-up and shutdown.
void InitGUIEventManager();
void CleanupGUIEventManager();
// The manager; null before InitGUIEventManager and after clean-up.
GUIEventManager* GetGUIEventManager();

// The player loop's two GUI stages (nothing without a manager).
void ProcessQueuedGUIEvents();
void SendRepaintEvent();

} // namespace Velto
