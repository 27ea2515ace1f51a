// Internal calls of VeltoEngine.Application, VeltoEngine.TextAsset,
// VeltoEngine.Resources and VeltoEngine.AssetBundleCreateRequest: quitting,
// the build's levels and loading them, the player's settings and folders,
// screenshots, URLs, versions, the script log handler, resources by path and
// the bundle of a bundle-creation request. None of the Application calls
// raises.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PlatformFacts.h"
#include "Runtime/BaseClasses/ScriptComponentServices.h"
#include "Runtime/Mono/GameObjectScripting.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleCreateRequest.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/ScriptLogCallback.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Serialize/AsyncOperation.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlatformServices.h"
#include "Runtime/Utilities/Version.h"

#include <string>
#include <vector>

namespace Velto {

namespace {

// The platform code of this handheld player.
constexpr int32_t kPlatformCode = 8;

ScriptingBool ToScripting(bool value)
{
    return value ? 1 : 0;
}

// ---- Quitting ----

// The shell ends the run after the current frame.
void Application_Quit()
{
    if (InputManager* input = GetInputManager())
        input->QuitApplication();
}

void Application_CancelQuit()
{
    if (InputManager* input = GetInputManager())
        input->CancelQuitApplication();
}

// The player never ends itself abruptly on a script's request (that would
// skip saving preferences and the clean shutdown): the request is logged.
void Application_CommitSuicide(int32_t mode)
{
    VELTO_WARNING("Application.CommitSuicide(%d) is ignored: use Application.Quit to end the player", mode);
}

// ---- Levels of the build (every level is local) ----

bool IsLevelIndex(int32_t index)
{
    return index >= 0 && index < GetLevelCount();
}

int32_t Application_get_levelCount()
{
    return GetLevelCount();
}

int32_t Application_get_loadedLevel()
{
    return GetLoadedLevel();
}

MonoString* Application_get_loadedLevelName()
{
    return CreateManagedString(GetLoadedLevelName());
}

// Queues the level's load on the loading thread; the managed operation takes
// over the caller's reference. Null (the error logged) when the level does
// not resolve.
MonoObject* Application_LoadLevelAsync(MonoString* levelName, int32_t index, ScriptingBool additive,
                                       ScriptingBool mustCompleteNextFrame)
{
    const std::string name = ManagedStringToString(levelName);
    AsyncOperation* const operation = LoadLevelAsync(name.c_str(), index, additive != 0, mustCompleteNextFrame != 0);
    if (operation == nullptr)
        return nullptr;
    MonoObject* const managed = CreateManagedAsyncOperation(operation);
    operation->Release();
    return managed;
}

ScriptingBool Application_get_isLoadingLevel()
{
    return ToScripting(IsLoadingLevel());
}

int32_t Application_get_backgroundLoadingPriority()
{
    return GetPreloadManager().GetThreadPriority();
}

void Application_set_backgroundLoadingPriority(int32_t priority)
{
    GetPreloadManager().SetThreadPriority(priority);
}

float Application_GetStreamProgressForLevelByName(MonoString* name)
{
    return 1.0f;
}

float Application_GetStreamProgressForLevel(int32_t index)
{
    return IsLevelIndex(index) ? 1.0f : 0.0f;
}

int32_t Application_get_streamedBytes()
{
    return 0;
}

// A level of the build settings by name (ignoring case), or a streamed level file.
ScriptingBool Application_CanStreamedLevelBeLoadedByName(MonoString* name)
{
    const std::string text = ManagedStringToString(name);
    const BuildSettings* settings = GetBuildSettings();
    return ToScripting((settings != nullptr && settings->GetLevelIndexByName(text) != -1) ||
                       HasStreamedLevel(text.c_str()));
}

ScriptingBool Application_CanStreamedLevelBeLoaded(int32_t index)
{
    return ToScripting(IsLevelIndex(index));
}

// ---- The player ----

ScriptingBool Application_get_isPlaying()
{
    return ToScripting(IsWorldPlaying());
}

ScriptingBool Application_get_isEditor()
{
    return 0;
}

ScriptingBool Application_get_isWebPlayer()
{
    return 0;
}

int32_t Application_get_platform()
{
    return kPlatformCode;
}

// The checked request: a name that would leave the documents folder is
// refused (logged) and nothing is captured.
void Application_CaptureScreenshot(MonoString* fileName)
{
    QueueScreenshot(ManagedStringToString(fileName));
}

ScriptingBool Application_get_runInBackground()
{
    return ToScripting(GetRunInBackground());
}

void Application_set_runInBackground(ScriptingBool runInBackground)
{
    SetRunInBackground(runInBackground != 0);
}

void Application_DontDestroyOnLoad(MonoObject* object)
{
    if (Object* resolved = ManagedObjectToObject(object))
        RegisterDontDestroyOnLoad(resolved);
}

int32_t Application_get_targetFrameRate()
{
    return GetTargetFrameRate();
}

void Application_set_targetFrameRate(int32_t rate)
{
    SetTargetFrameRate(rate);
}

// ---- Folders and settings ----

MonoString* Application_get_dataPath()
{
    return CreateManagedString(GetDataFolderPath());
}

MonoString* Application_get_persistentDataPath()
{
    return CreateManagedString(GetPersistentDataFolderPath());
}

MonoString* Application_get_temporaryCachePath()
{
    return CreateManagedString(GetTemporaryCacheFolderPath());
}

MonoString* Application_get_srcValue()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return CreateManagedString(settings != nullptr ? settings->GetSrcValue() : std::string());
}

MonoString* Application_get_absoluteURL()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return CreateManagedString(settings != nullptr ? settings->GetAbsoluteURL() : std::string());
}

// There is no host page: the statement is only logged.
void Application_Internal_ExternalCall(MonoString* statement)
{
    VELTO_LOG("External Call: %s", ManagedStringToString(statement).c_str());
}

// ---- Versions ----

MonoString* Application_get_veltoVersion()
{
    return CreateManagedString(kEngineVersion);
}

int32_t Application_GetBuildVeltoVersion()
{
    const BuildSettings* settings = GetBuildSettings();
    return settings != nullptr ? static_cast<int32_t>(settings->GetPackedVersion()) : 0;
}

int32_t Application_GetNumericVeltoVersion(MonoString* version)
{
    return static_cast<int32_t>(PackVersionString(ManagedStringToString(version)));
}

ScriptingBool Application_get_webSecurityEnabled()
{
    return 0;
}

MonoString* Application_get_webSecurityHostUrl()
{
    return CreateManagedString("");
}

// ---- The device ----

// The platform's safe opener: http, https and mailto only, without a shell.
void Application_OpenURL(MonoString* url)
{
    GetPlatformFacts().OpenURL(ManagedStringToString(url).c_str());
}

int32_t Application_get_systemLanguage()
{
    return GetPlatformServices().GetSystemLanguage();
}

int32_t Application_get_internetReachability()
{
    return GetPlatformServices().GetInternetReachability();
}

void Application_SetLogCallbackDefined(ScriptingBool defined, ScriptingBool allThreads)
{
    SetScriptLogCallbackDefined(defined != 0, allThreads != 0);
}

// ---- TextAsset ----

// The text up to its first NUL character.
MonoString* TextAsset_get_text(MonoObject* self)
{
    TextAsset* asset = ResolveRequiredHandle<TextAsset>(self);
    if (asset == nullptr)
        return nullptr;
    return CreateManagedString(asset->GetScript().c_str());
}

// ---- Resources ----

// The first resource stored under the path (any letter case) that is of the
// type, or a game object there with a component of the type. Entries whose
// object is gone are skipped; null, silently, when none qualifies.
MonoObject* Resources_Load(MonoString* path, MonoObject* systemType)
{
    MonoClass* const klass = ManagedTypeToClass(systemType);
    if (klass == nullptr) {
        RaiseNullException();
        return nullptr;
    }
    const ResourceManager* const resources = GetResourceManager();
    if (resources == nullptr)
        return nullptr;
    // Loading an entry's object runs engine code: walk a copy of the entries.
    std::vector<InstanceID> entries;
    const ResourceManager::Range range = resources->GetPathRange(ManagedStringToString(path));
    for (auto it = range.first; it != range.second; ++it)
        entries.push_back(it->second.GetInstanceID());
    for (const InstanceID instanceID : entries) {
        Object* const object = PPtrToObject(instanceID);
        if (object == nullptr)
            continue;
        MonoObject* const twin = GetManagedTwin(object);
        if (twin != nullptr && IsManagedSubclassOf(GetManagedObjectClass(twin), klass))
            return twin;
        if (GameObject* const gameObject = DynamicObjectCast<GameObject>(object)) {
            if (MonoObject* const component = GetComponentOfManagedType(*gameObject, systemType))
                return component;
        }
    }
    return nullptr;
}

// ---- AssetBundleCreateRequest ----

// The request's bundle (loaded when needed); null for an empty reference.
MonoObject* AssetBundleCreateRequest_get_assetBundle(MonoObject* self)
{
    AsyncOperation* const operation = static_cast<AsyncOperation*>(GetWrapperNativePointer(self));
    if (operation == nullptr)
        return nullptr;
    return GetManagedTwin(static_cast<AssetBundleCreateRequest*>(operation)->GetAssetBundle());
}

} // namespace

void RegisterApplicationBindings()
{
    static const InternalCall kCalls[] = {
        {"VeltoEngine.Application::Quit", &Application_Quit},
        {"VeltoEngine.Application::CancelQuit", &Application_CancelQuit},
        {"VeltoEngine.Application::CommitSuicide", &Application_CommitSuicide},
        {"VeltoEngine.Application::get_loadedLevel", &Application_get_loadedLevel},
        {"VeltoEngine.Application::get_loadedLevelName", &Application_get_loadedLevelName},
        {"VeltoEngine.Application::LoadLevelAsync", &Application_LoadLevelAsync},
        {"VeltoEngine.Application::get_isLoadingLevel", &Application_get_isLoadingLevel},
        {"VeltoEngine.Application::get_levelCount", &Application_get_levelCount},
        {"VeltoEngine.Application::GetStreamProgressForLevelByName", &Application_GetStreamProgressForLevelByName},
        {"VeltoEngine.Application::GetStreamProgressForLevel", &Application_GetStreamProgressForLevel},
        {"VeltoEngine.Application::get_streamedBytes", &Application_get_streamedBytes},
        {"VeltoEngine.Application::CanStreamedLevelBeLoadedByName", &Application_CanStreamedLevelBeLoadedByName},
        {"VeltoEngine.Application::CanStreamedLevelBeLoaded", &Application_CanStreamedLevelBeLoaded},
        {"VeltoEngine.Application::get_isPlaying", &Application_get_isPlaying},
        {"VeltoEngine.Application::get_isEditor", &Application_get_isEditor},
        {"VeltoEngine.Application::get_isWebPlayer", &Application_get_isWebPlayer},
        {"VeltoEngine.Application::get_platform", &Application_get_platform},
        {"VeltoEngine.Application::CaptureScreenshot", &Application_CaptureScreenshot},
        {"VeltoEngine.Application::get_runInBackground", &Application_get_runInBackground},
        {"VeltoEngine.Application::set_runInBackground", &Application_set_runInBackground},
        {"VeltoEngine.Application::DontDestroyOnLoad", &Application_DontDestroyOnLoad},
        {"VeltoEngine.Application::get_dataPath", &Application_get_dataPath},
        {"VeltoEngine.Application::get_persistentDataPath", &Application_get_persistentDataPath},
        {"VeltoEngine.Application::get_temporaryCachePath", &Application_get_temporaryCachePath},
        {"VeltoEngine.Application::get_srcValue", &Application_get_srcValue},
        {"VeltoEngine.Application::get_absoluteURL", &Application_get_absoluteURL},
        {"VeltoEngine.Application::Internal_ExternalCall", &Application_Internal_ExternalCall},
        {"VeltoEngine.Application::get_veltoVersion", &Application_get_veltoVersion},
        {"VeltoEngine.Application::GetBuildVeltoVersion", &Application_GetBuildVeltoVersion},
        {"VeltoEngine.Application::GetNumericVeltoVersion", &Application_GetNumericVeltoVersion},
        {"VeltoEngine.Application::get_webSecurityEnabled", &Application_get_webSecurityEnabled},
        {"VeltoEngine.Application::get_webSecurityHostUrl", &Application_get_webSecurityHostUrl},
        {"VeltoEngine.Application::OpenURL", &Application_OpenURL},
        {"VeltoEngine.Application::get_targetFrameRate", &Application_get_targetFrameRate},
        {"VeltoEngine.Application::set_targetFrameRate", &Application_set_targetFrameRate},
        {"VeltoEngine.Application::get_systemLanguage", &Application_get_systemLanguage},
        {"VeltoEngine.Application::get_internetReachability", &Application_get_internetReachability},
        {"VeltoEngine.Application::SetLogCallbackDefined", &Application_SetLogCallbackDefined},
        {"VeltoEngine.Application::get_backgroundLoadingPriority", &Application_get_backgroundLoadingPriority},
        {"VeltoEngine.Application::set_backgroundLoadingPriority", &Application_set_backgroundLoadingPriority},
        {"VeltoEngine.TextAsset::get_text", &TextAsset_get_text},
        {"VeltoEngine.Resources::Load", &Resources_Load},
        {"VeltoEngine.AssetBundleCreateRequest::get_assetBundle", &AssetBundleCreateRequest_get_assetBundle},
    };
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
