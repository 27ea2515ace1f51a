/*
 * Holds the cached handles to the managed classes and methods that engine code uses directly,
 * gathered in one plain struct with no behaviour of its own. Every field starts as nullptr, so any
 * code that reads one must treat null as "not available". Coroutine.cpp, for example, tests
 * yielded values against the waitFor*, coroutine and asyncOperation entries through IsOfClass,
 * which returns false for a null class, so an unresolved entry simply disables that branch.
 */
#pragma once
#include "Runtime/Mono/MonoTypes.h"

namespace Velto {

// Managed classes and methods the engine uses by handle, resolved by name once
// per assembly load (MonoManager::FillCommonScriptingClasses) so that nothing
// looks a name up again. All null until the engine assembly is loaded; a
// missing entry stays null.
struct CommonScriptingClasses {
    MonoClass* monoBehaviour = nullptr;   // the class-table entry of class 114
    MonoClass* component = nullptr;
    MonoClass* scriptableObject = nullptr;
    MonoClass* vector2 = nullptr;
    MonoClass* vector3 = nullptr;
    MonoClass* vector4 = nullptr;
    MonoClass* rect = nullptr;
    MonoClass* quaternion = nullptr;
    MonoClass* matrix4x4 = nullptr;
    MonoClass* resolution = nullptr;
    MonoClass* particle = nullptr;
    MonoClass* color = nullptr;
    MonoClass* color32 = nullptr;
    MonoClass* raycastHit = nullptr;
    MonoClass* animationState = nullptr;
    MonoClass* collider = nullptr;
    MonoClass* camera = nullptr;
    MonoClass* renderTexture = nullptr;
    MonoClass* layerMask = nullptr;
    MonoClass* serializeField = nullptr;
    MonoClass* enumBase = nullptr;
    MonoClass* iEnumerator = nullptr;
    MonoClass* systemUInt16 = nullptr;
    MonoClass* systemUInt32 = nullptr;
    MonoClass* systemInt16 = nullptr;
    MonoClass* systemInt32 = nullptr;
    MonoClass* systemByte = nullptr;
    MonoClass* systemString = nullptr;
    MonoClass* systemSingle = nullptr;
    MonoClass* systemDouble = nullptr;
    // ScheduleContinuation reads the first field of a WaitForSeconds value as a float and uses it
    // as the delay in seconds before the coroutine goes on.
    MonoClass* waitForSeconds = nullptr;
    // A value of this class resumes the coroutine after the fixed step (kRunAfterFixedStep).
    MonoClass* waitForFixedUpdate = nullptr;
    // A value of this class resumes the coroutine at the end of the frame (kRunEndOfFrame).
    MonoClass* waitForEndOfFrame = nullptr;
    MonoClass* www = nullptr;
    MonoClass* iPhoneKeyboard = nullptr;
    MonoClass* mesh = nullptr;
    // StartFromScript creates instances of this class and stores the native Coroutine pointer in
    // their first field; when a script yields such an object, ScheduleContinuation reads that
    // field back to wait for the coroutine it points to.
    MonoClass* coroutine = nullptr;
    MonoClass* collision = nullptr;
    MonoClass* contactPoint = nullptr;
    MonoClass* controllerColliderHit = nullptr;
    MonoClass* event = nullptr;
    MonoClass* engineObject = nullptr;   // VeltoEngine.Object
    MonoClass* hideInInspector = nullptr;
    MonoClass* serializePrivateVariables = nullptr;
    MonoClass* rpc = nullptr;
    MonoClass* hostData = nullptr;
    MonoClass* bitStream = nullptr;
    MonoClass* networkPlayer = nullptr;
    MonoClass* networkViewID = nullptr;
    MonoClass* networkMessageInfo = nullptr;
    MonoClass* guiStyle = nullptr;
    MonoClass* animationCurve = nullptr;
    MonoClass* keyframe = nullptr;
    MonoClass* boneWeight = nullptr;
    // Several entries are commented with the managed class they are looked up in; each entry from
    // there to the next such comment is taken to come from the same class.
    MonoMethod* invokeMember = nullptr;   // SetupCoroutine
    MonoMethod* invokeStatic = nullptr;
    MonoMethod* getRequiredComponents = nullptr;   // AttributeHelperEngine
    MonoMethod* checkIsEditorScript = nullptr;
    MonoMethod* extractStackTrace = nullptr;   // StackTraceUtility
    MonoMethod* extractStringFromExceptionInternal = nullptr;
    MonoMethod* postprocessStacktrace = nullptr;
    MonoMethod* beginGUI = nullptr;   // GUIUtility
    MonoMethod* endGUI = nullptr;
    MonoMethod* beginTabControlSearch = nullptr;
    MonoMethod* endTabControlSearch = nullptr;
    MonoMethod* getKeyboardControl = nullptr;
    MonoMethod* setKeyboardControl = nullptr;
    MonoMethod* beginWindows = nullptr;   // GUI
    MonoMethod* endWindows = nullptr;
    MonoMethod* cullAllTerrains = nullptr;   // absent in this game
    MonoMethod* cullAllTerrainsShadowCaster = nullptr;
    MonoMethod* callLogCallback = nullptr;   // Application
    MonoClass* detailPrototype = nullptr;
    MonoClass* treePrototype = nullptr;
    MonoClass* treeInstance = nullptr;
    MonoClass* splatPrototype = nullptr;
    MonoClass* animationEvent = nullptr;
    MonoClass* assetBundleRequest = nullptr;
    MonoClass* assetBundleCreateRequest = nullptr;
    // When a script yields an object of this class, its first field is read as the native
    // AsyncOperation pointer, and the coroutine continues once that operation completes.
    MonoClass* asyncOperation = nullptr;
    MonoClass* cacheIndex = nullptr;
    MonoClass* cachedFile = nullptr;
    MonoClass* idList = nullptr;   // GUI control-ID lists
    MonoClass* guiEvent = nullptr;   // the managed event of GUI calls
    MonoClass* proceduralPropertyDescription = nullptr;
};

} // namespace Velto
