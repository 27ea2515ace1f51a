/*
 * Brings the player up in two stages and shuts it down again. PlayerInitEngineNoGraphics checks
 * for the main data, creates the persistent manager, registers the class types and preloads the
 * settings managers. PlayerInitEngineGraphics then starts the graphics-side systems and fills
 * every global manager slot, creating a default manager wherever the data has none. PlayerCleanup
 * asks to quit and, only when the quit goes ahead, saves preferences and can shut the engine down.
 * ShutdownEngine releases the subsystems and destroys the objects in a set order.
 */
#include "Runtime/Misc/Player.h"

#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PlatformFacts.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIEventManager.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/RegisterClassTypes.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlatformServices.h"
#include "Runtime/Utilities/RepeatedLogReports.h"
#include "Runtime/Utilities/Word.h"

#include <memory>

namespace Velto {

namespace {

// The built-in resources path is remapped to this file under the application folder, not under the
// data folder.
constexpr const char* kBuiltinResourcesFile = "Data/velto default resources";
// 16 KB blocks cached per open serialized file.
constexpr int32_t kCacheBlocksPerFile = 16;

// Created by PlayerInitEngineNoGraphics and reset as the last step of PlayerCleanup.
std::unique_ptr<PersistentManager> g_PersistentManager;
// Lets InitializeEngineGraphics run only once, until ShutdownEngine clears the flag.
bool g_EngineGraphicsInitialized = false;

// Slots read before the graphics context exists, in this order.
constexpr int kPreloadedSlots[] = {kPlayerSettingsSlot, kInputManagerSlot, kBuildSettingsSlot, kRenderManagerSlot,
                                   kQualitySettingsSlot};

// The manager of slot n is stored in the file under local ID n+1; for example, slot 0 is read from
// local ID 1. Returns null when there is no persistent manager.
Object* LoadManagerObject(const std::string& path, int slot)
{
    PersistentManager* persistent = GetPersistentManager();
    return persistent != nullptr ? PPtrToObject(persistent->InstanceIDForPathAndLocalID(path, slot + 1)) : nullptr;
}

// False for a null object, and for a slot whose class ID is -1, meaning the slot has no manager
// class.
bool IsOfSlotClass(const Object* object, int slot)
{
    const ClassID expected = GetManagerTable().classIDs[slot];
    return object != nullptr && expected != -1 && ObjectIsOfClass(object, expected);
}

// A fresh list of every registered object each time, looked up again, so
// that objects destroyed by an earlier step are skipped.
template<class Action>
void ForEachRegisteredObject(Action action)
{
    std::vector<InstanceID> instanceIDs;
    FindInstanceIDsOfClass(0, &instanceIDs, false);
    for (const InstanceID instanceID : instanceIDs) {
        if (Object* object = FindObjectInRegistry(instanceID))
            action(*object);
    }
}

// The GUI's event manager and clip state (the player loop dispatches its
// queued events and repaint).
void InitGUI()
{
    InitGUIEventManager();
    InitGUIClip();
}

} // namespace

// ---- Start-up ----

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder)
{
    // Fails before anything is created when mainData is missing from the data folder.
    if (!RegularFileExists(AppendPathComponent(dataFolder, kMainDataPath))) {
        ConsolePrintf("No mainData file was found, quitting player!\n");
        return false;
    }
    g_PersistentManager = std::make_unique<PathNamePersistentManager>(kCacheBlocksPerFile);
    SetBaseFolderPath(dataFolder);
    g_PersistentManager->SetPathRemap(kBuiltinResourcesPath,
                                      AppendPathComponent(applicationFolder, kBuiltinResourcesFile));
    if (!InitializeEngine()) {
        ConsolePrintf("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    // On failure, the slots preloaded before the failing one stay set.
    const std::string error = PreloadGlobalManagers(kMainDataPath);
    if (!error.empty()) {
        ConsolePrintf("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool InitializeEngine()
{
    // The calling thread is recorded as the main thread.
    SetMainThreadID(CurrentThreadID());
    RegisterClassTypes();
    InitializeClassRegistry();
    InitializeMessageIdentifiers();
    // The slots' class IDs must be set here, before any preload, because IsOfSlotClass reads them.
    InitManagerClassIDs(GetManagerTable());
    RegisterDefaultTagsAndLayers();
    CreateScreenManager();
    InitGUI();
    return true;
}

std::string PreloadGlobalManagers(const std::string& path)
{
    // Stops at the first slot whose object is missing or of the wrong class, and the message names
    // that slot's number.
    for (const int slot : kPreloadedSlots) {
        Object* object = LoadManagerObject(path, slot);
        if (!IsOfSlotClass(object, slot))
            return FormatString("Could not preload global game manager #%i", slot);
        // The cast relies on the class check just made.
        SetManagerByIndex(slot, static_cast<GameManager*>(object));
    }
    return std::string();
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics()) {
        ConsolePrintf("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    const std::string error = PlayerLoadGlobalManagers(kMainDataPath);
    if (!error.empty()) {
        ConsolePrintf("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    // The hidden transform is created only after every manager slot has been filled.
    CreateHiddenTransform();
    return true;
}

bool InitializeEngineGraphics()
{
    if (g_EngineGraphicsInitialized)
        return true;
    // The flag is set before the work begins, so a second call returns at once.
    g_EngineGraphicsInitialized = true;
    CreateJobScheduler();
    // The temporary render-texture pool; the player loop expires it once per
    // frame (rendering answers its viewport queries).
    InitRenderBufferManager();
    ShaderText::InitializeGlobals();
    ListenForDestroyedShaders();
    CallClassPostInitCallbacks();
    InitializeMessageHandlers();
    FillBuiltinResourceTable();
    GetDefaultShader();
    return true;
}

std::string PlayerLoadGlobalManagers(const std::string& path)
{
    PersistentManager* persistent = GetPersistentManager();
    const GameManagerTable& table = GetManagerTable();
    // Each slot takes one of three branches. A slot with no class becomes null. A slot whose
    // stored object derives from GlobalGameManager is loaded and its class is checked. Any other
    // slot gets a default manager of the expected class. Example: when the data holds no object
    // for a slot, the stored class ID is -1 and a default manager is created.
    for (int slot = 0; slot < kGlobalManagerCount; ++slot) {
        const ClassID stored = persistent != nullptr ? persistent->GetClassIDOfLocalObject(path, slot + 1) : -1;
        const ClassID expected = table.classIDs[slot];
        if (expected == -1) {
            SetManagerByIndex(slot, nullptr);
        } else if (stored != -1 && IsDerivedFromClassID(stored, ClassIDs::GlobalGameManager)) {
            Object* object = LoadManagerObject(path, slot);
            if (!IsOfSlotClass(object, slot))
                return FormatString("Could not load global game manager #%i\n", slot);
            SetManagerByIndex(slot, static_cast<GameManager*>(object));
        } else {
            SetManagerByIndex(slot, CreateDefaultManager(expected));
        }
    }
    // Checked only after every slot has been filled.
    const std::string problems = CheckManagerSlots();
    if (!problems.empty())
        return "PlayerLoadGlobalManagers: " + problems + "\n";
    if (persistent != nullptr)
        persistent->ReserveStartupIDRange();
    return std::string();
}

// ---- Quit and shutdown ----

bool RequestQuit(bool force)
{
    // Without player settings, true is returned at once and no object is told of the quit.
    if (GetManagerFromTable(kPlayerSettingsSlot) == nullptr)
        return true;
    InputManager* input = GetInputManager();
    if (input != nullptr)
        input->QuitApplication();
    MessageData data;
    // OnApplicationQuit is sent before ShouldQuit is asked, so scripts receive it even when the
    // quit is then refused. Without an input manager the quit is refused unless force is set.
    SendMessageToAllActiveGameObjects(kOnApplicationQuit, data);
    if (!force && (input == nullptr || !input->ShouldQuit()))
        return false;
    // The network and master-server managers hear of the quit only once it is certain.
    if (GameManager* network = GetManagerFromTable(kNetworkManagerSlot))
        network->OnPlayerQuit();
    if (GameManager* masterServer = GetManagerFromTable(kMasterServerInterfaceSlot))
        masterServer->OnPlayerQuit();
    // The cursor is shown, unlocked and released before leaving.
    if (ScreenManager* screen = GetScreenManager()) {
        screen->SetShowCursor(true);
        screen->SetPointerInsideScreen(false);
        screen->SetLockCursor(false);
        screen->SetCursorState(false);
    }
    ShutDownLoadingThread();
    return true;
}

bool PlayerCleanup(bool shutdownEngine, bool force)
{
    // The player stays paused while the quit is decided, and goes back to running if the quit is
    // refused.
    SetPlayerPauseStateDirect(kPlayerPausedState);
    if (!RequestQuit(force)) {
        SetPlayerPauseStateDirect(kPlayerRunningState);
        return false;
    }
    DeletePreloadManager();
    GetPlatformServices().SavePreferences();
    // When shutdownEngine is false, the engine and the script runtime are left up, but the
    // persistent manager is still reset below.
    if (shutdownEngine) {
        ShutdownEngine();
        ShutdownScriptRuntime();
    }
    // Repeated reports not yet summarised, the quit's among them.
    WriteAllLogSummaries();
    GetPlatformFacts().ResetInputState();
    g_PersistentManager.reset();
    return true;
}

void ShutdownEngine()
{
    // Before the objects go: the cached text meshes own mesh objects.
    TextMeshGenerator2::ClearCache();
    // The hidden transform, render buffers and render textures go before the objects are
    // destroyed. The job scheduler and the screen manager go last, and clearing the flag allows
    // graphics to be initialized again.
    DestroyHiddenTransform();
    CleanupRenderBufferManager();
    ReleaseAllRenderTextures();
    DestroyAllObjects();
    DestroyMessageIdentifierList();
    CallClassCleanupCallbacks();
    CleanupShaderSystem();
    CleanupGUIEventManager();
    CleanupGUIClip();
    DestroyJobScheduler();
    DestroyScreenManager();
    g_EngineGraphicsInitialized = false;
}

void DestroyAllObjects()
{
    // The first pass destroys non-persistent game objects that are not marked DontSave, and the
    // second pass destroys the remaining non-persistent ones. Persistent game objects are left to
    // the later deletion passes.
    ForEachRegisteredObject([](Object& object) {
        if (object.GetClassID() == ClassIDs::GameObject && !object.IsPersistent() && !object.IsMarkedDontSave())
            DestroyObjectImmediately(&object);
    });
    ForEachRegisteredObject([](Object& object) {
        if (object.GetClassID() == ClassIDs::GameObject && !object.IsPersistent())
            DestroyObjectImmediately(&object);
    });
    // While the registry is locked, plain objects are deleted in two passes: first those not
    // marked DontSave, then the rest. Managers are handled after both passes.
    LockObjectRegistry();
    ForEachRegisteredObject([](Object& object) {
        if (!ObjectIsOfClass(&object, ClassIDs::GameManager) && !object.IsMarkedDontSave())
            DeleteObjectWithAllocator(&object);
    });
    ForEachRegisteredObject([](Object& object) {
        if (!ObjectIsOfClass(&object, ClassIDs::GameManager))
            DeleteObjectWithAllocator(&object);
    });
    PersistentManager* persistent = GetPersistentManager();
    // Managers are deleted from the last slot down to slot 1, and each one is detached from its
    // file first. Slot 0 is not visited by this loop.
    for (int slot = kManagerCount - 1; slot >= 1; --slot) {
        GameManager* manager = GetManagerFromTable(slot);
        if (manager == nullptr)
            continue;
        if (persistent != nullptr)
            persistent->DetachObjectFromFile(manager->GetInstanceID(), 0);
        DeleteObjectWithAllocator(manager);
        SetManagerByIndex(slot, nullptr);
    }
    // Whatever is still registered at this point is deleted.
    ForEachRegisteredObject([](Object& object) { DeleteObjectWithAllocator(&object); });
    UnlockObjectRegistry();
}

} // namespace Velto
