#include "Runtime/GUI/GUIEventManager.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/ScriptHost.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"

#include <algorithm>
#include <memory>

namespace Velto {

namespace {

std::unique_ptr<GUIEventManager> g_Manager;

Behaviour* ResolveBehaviour(InstanceID instanceID)
{
    return instanceID != 0 ? DynamicObjectCast<Behaviour>(PPtrToObject(instanceID)) : nullptr;
}

bool IsTabCharacter(uint16_t character)
{
    return character == 9 || character == 25;
}

} // namespace

GUIEventManager::GUIEventManager() = default;

GUIEventManager::~GUIEventManager()
{
    m_GUIBehaviours.ClearList();
}

// ---- Feeding ----

void GUIEventManager::QueueEvent(const InputEvent& event)
{
    switch (event.type) {
    case kEventPointerMove:
        m_LastEvent = event;
        return;
    case kEventIgnore:
        return;
    case kEventPointerDown:
    case kEventPointerUp:
    case kEventKeyDown:
        if (const TimeManager* time = GetTimeManager())
            m_CursorFlashOffset = static_cast<float>(time->RealtimeSinceStartup());
        break;
    default:
        break;
    }
    m_LastEvent = event;
    m_Queue.push_back(event);
}

void GUIEventManager::ProcessQueuedEvents()
{
    // References to deque elements survive appends at the back, so events
    // queued by the dispatch are safe to add meanwhile.
    while (!m_Queue.empty()) {
        DoGUIEvent(m_Queue.front(), true);
        m_Queue.pop_front();
    }
}

void GUIEventManager::SendRepaint()
{
    if (InputManager* input = GetInputManager())
        input->SetTextFieldInput(false);
    InputEvent repaint = m_LastEvent;
    repaint.type = kEventRepaint;
    DoGUIEvent(repaint, false);
}

void GUIEventManager::SetMouseUsed(bool used)
{
    if (m_InRepaint)
        m_MouseUsed = used;
}

bool GUIEventManager::CurrentScriptHasKeyboardFocus() const
{
    return m_CurrentBehaviour != 0 && m_CurrentBehaviour == m_KeyboardScriptInstanceID;
}

// ---- Dispatch ----

void GUIEventManager::DoGUIEvent(InputEvent& event, bool input)
{
    if (m_GUIBehaviours.IsEmpty()) {
        m_MouseUsed = false;
        return;
    }
    const int32_t type = event.type;
    int tabDirection = 0;
    if (type == kEventKeyDown && IsTabCharacter(event.character)) {
        tabDirection = (event.modifiers & kEventModifierShift) != 0 ? -1 : 1;
        GetScriptHost().BeginTabControlSearch();
    }
    std::vector<InstanceID> layoutBehaviours;
    CollectReceivers(event, layoutBehaviours);
    if (layoutBehaviours.empty())
        return;

    event.type = kEventLayout;
    RunLayoutPass(event, layoutBehaviours);
    ChooseKeyboardFocus();
    event.type = type;

    bool used = false;
    if (input) {
        used = RunInputWalk(event);
        if (type == kEventPointerDown) {
            if (!used)
                GetScriptHost().SetKeyboardControl(0);
            m_MouseUsed = m_MouseUsed || used;
        } else if (type == kEventPointerUp) {
            m_MouseUsed = m_MouseUsed || used;
        }
    } else {
        RunRepaintWalk(event);
    }
    if (tabDirection != 0 && !used)
        GetScriptHost().EndTabControlSearch(tabDirection);
}

// Behaviours without layout get the event at once, in registration order; the
// others are collected for the layout pass. Nodes go back to the real list
// one by one as they are visited, so behaviours registering meanwhile wait
// for the next event and one that leaves before its turn is skipped.
void GUIEventManager::CollectReceivers(InputEvent& event, std::vector<InstanceID>& outLayoutBehaviours)
{
    List<Behaviour> pending;
    pending.SwapLists(m_GUIBehaviours);
    while (ListNode<Behaviour>* node = pending.First()) {
        m_GUIBehaviours.PushBack(*node);
        Behaviour* behaviour = node->GetOwner();
        if (behaviour == nullptr)
            continue;
        if (GetScriptHost().UsesGUILayout(*behaviour)) {
            outLayoutBehaviours.push_back(behaviour->GetInstanceID());
            continue;
        }
        m_Depth = 1;
        GetScriptHost().DoGUI(*behaviour, event, false, false, false, 0);
    }
}

void GUIEventManager::RunLayoutPass(InputEvent& event, const std::vector<InstanceID>& layoutBehaviours)
{
    GetScriptHost().DoWindows(event);
    m_DepthSorted.clear();
    size_t resolved = 0;
    for (const InstanceID instanceID : layoutBehaviours) {
        Behaviour* behaviour = ResolveBehaviour(instanceID);
        if (behaviour == nullptr)
            continue;
        ++resolved;
        m_Depth = 1;
        GetScriptHost().DoGUI(*behaviour, event, true, true, resolved == layoutBehaviours.size(), 0);
        m_DepthSorted.push_back(DepthEntry{m_Depth, instanceID});
    }
    std::stable_sort(m_DepthSorted.begin(), m_DepthSorted.end(),
                     [](const DepthEntry& a, const DepthEntry& b) { return a.depth < b.depth; });
}

// The holder of keyboard focus keeps it while it is among the receivers;
// otherwise the front-most behaviour gets it.
void GUIEventManager::ChooseKeyboardFocus()
{
    const InstanceID holder = m_KeyboardScriptInstanceID;
    const bool listed = std::any_of(m_DepthSorted.begin(), m_DepthSorted.end(),
                                    [holder](const DepthEntry& entry) { return entry.behaviour == holder; });
    if (listed && ResolveBehaviour(holder) != nullptr)
        return;
    m_KeyboardScriptInstanceID = m_DepthSorted.empty() ? 0 : m_DepthSorted.front().behaviour;
}

// Front to back; the windows go in front of the first entry with a depth
// above 0, or of the last entry. Stops at the first receiver that uses it.
bool GUIEventManager::RunInputWalk(InputEvent& event)
{
    const std::vector<DepthEntry> entries = m_DepthSorted;
    bool windowsRun = false;
    for (size_t index = 0; index < entries.size(); ++index) {
        bool endWindows = false;
        if (!windowsRun && (index + 1 == entries.size() || entries[index].depth > 0)) {
            if (GetScriptHost().DoWindows(event))
                return true;
            windowsRun = true;
            endWindows = true;
        }
        if (CallEntry(entries[index], event, endWindows))
            return true;
    }
    return false;
}

// Back to front, so that lower depths draw on top; the entry just behind the
// windows (or the front-most) ends them.
void GUIEventManager::RunRepaintWalk(InputEvent& event)
{
    const std::vector<DepthEntry> entries = m_DepthSorted;
    m_InRepaint = true;
    m_MouseUsed = false;
    GetScriptHost().DoWindows(event);
    bool windowsEnded = false;
    for (size_t visited = 0; visited < entries.size(); ++visited) {
        const size_t index = entries.size() - 1 - visited;
        bool endWindows = false;
        if (!windowsEnded && (index == 0 || entries[index - 1].depth <= 0)) {
            endWindows = true;
            windowsEnded = true;
        }
        CallEntry(entries[index], event, endWindows);
    }
    m_InRepaint = false;
}

bool GUIEventManager::CallEntry(const DepthEntry& entry, InputEvent& event, bool endWindows)
{
    Behaviour* behaviour = ResolveBehaviour(entry.behaviour);
    if (behaviour == nullptr)
        return false;
    m_CurrentBehaviour = entry.behaviour;
    return GetScriptHost().DoGUI(*behaviour, event, true, true, endWindows, 0);
}

// ---- The manager of the run ----

void InitGUIEventManager()
{
    if (g_Manager == nullptr)
        g_Manager = std::make_unique<GUIEventManager>();
}

void CleanupGUIEventManager()
{
    g_Manager.reset();
}

GUIEventManager* GetGUIEventManager()
{
    return g_Manager.get();
}

void ProcessQueuedGUIEvents()
{
    if (g_Manager != nullptr)
        g_Manager->ProcessQueuedEvents();
}

void SendRepaintEvent()
{
    if (g_Manager != nullptr)
        g_Manager->SendRepaint();
}

} // namespace Velto
