// Internal calls of VeltoEngine.Input and VeltoEngine.iPhoneKeyboard: keys,
// virtual axes, the emulated mouse, touches, the accelerometer, the device
// orientation, text composition and the on-screen keyboard.
#include "Runtime/BaseClasses/PlatformFacts.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/Touch.h"
#include "Runtime/Mono/FinalizerReleaseQueue.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ManagedValueLayouts.h"
#include "Runtime/Mono/MonoExportUtility.h"

#include <string>

namespace Velto {

namespace {

// ---- Input ----

ScriptingBool Input_GetKeyDownString(MonoString* name)
{
    const std::string text = ManagedStringToString(name);
    const int key = GetKeyCode(text);
    if (key == 0) {
        RaiseVeltoException("Input Key named: %s is unknown", text.c_str());
        return 0;
    }
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetKeyDown(key) ? 1 : 0;
}

// The value of the strongest axis of that name; 0 when none has it.
float Input_GetAxis(MonoString* name)
{
    const InputManager* input = GetInputManager();
    return input != nullptr ? input->GetAxis(ManagedStringToString(name)) : 0.0f;
}

// A button whose key code falls outside the key table is never pressed.
template<bool (InputManager::*kQuery)(int) const>
ScriptingBool Input_MouseButton(int32_t button)
{
    const InputManager* input = GetInputManager();
    return input != nullptr && (input->*kQuery)(button) ? 1 : 0;
}

Vector3f Input_get_mousePosition()
{
    const InputManager* input = GetInputManager();
    if (input == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const Vector2f& position = input->GetMousePosition();
    return Vector3f(position.x, position.y, 0.0f);
}

Vector3f Input_get_acceleration()
{
    return GetPlatformFacts().GetAcceleration();
}

// The index-th touch of the latest input update.
Touch Input_GetTouch(int32_t index)
{
    Touch touch{};
    PlatformFacts& platform = GetPlatformFacts();
    if (index < 0 || index >= platform.GetTouchCount()) {
        RaiseVeltoException("Index out of bounds.");
        return touch;
    }
    if (!platform.GetTouch(index, touch))
        RaiseVeltoException("Internal error.");
    return touch;
}

int32_t Input_get_touchCount()
{
    return GetPlatformFacts().GetTouchCount();
}

int32_t Input_get_deviceOrientation()
{
    return GetPlatformFacts().GetDeviceOrientation();
}

MonoString* Input_get_compositionString()
{
    const InputManager* input = GetInputManager();
    return CreateManagedString(input != nullptr ? input->GetCompositionString() : std::string());
}

void Input_INTERNAL_set_compositionCursorPos(const Vector2f& position)
{
    if (InputManager* input = GetInputManager())
        input->SetCompositionCursorPos(position);
}

// ---- iPhoneKeyboard ----

// What a managed keyboard asked for; owned by it until Destroy (kept by the
// finalizer queue's owner, which frees it at shutdown if Destroy never came).
struct KeyboardRequest {
    int keyboardType = 0;   // the default keyboard
    std::string placeholder;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
};

void DeleteKeyboardRequest(void* record)
{
    delete static_cast<KeyboardRequest*>(record);
}

// Opens the one shared keyboard with the request's settings; the managed
// object keeps the request.
void iPhoneKeyboard_iPhoneKeyboard_InternalConstructorHelper(MonoObject* self, ManagedKeyboardArguments arguments)
{
    if (self == nullptr) {
        RaiseNullException();
        return;
    }
    const std::string text = ManagedStringToString(arguments.text);
    KeyboardRequest* request = new KeyboardRequest;
    request->keyboardType = arguments.keyboardType;
    request->placeholder = ManagedStringToString(arguments.placeholder);
    request->autocorrection = arguments.autocorrection != 0;
    request->multiline = arguments.multiline != 0;
    request->secure = arguments.secure != 0;
    request->alert = arguments.alert != 0;
    GetPlatformFacts().OpenKeyboard(request->keyboardType, request->autocorrection, request->multiline, request->secure, request->alert,
                 text, request->placeholder);
    AdoptManagedRecord(request, DeleteKeyboardRequest);
    reinterpret_cast<ManagedWrapper*>(self)->nativeRecord = request;
}

KeyboardRequest* KeyboardRequestOf(MonoObject* self)
{
    return self != nullptr ? static_cast<KeyboardRequest*>(reinterpret_cast<ManagedWrapper*>(self)->nativeRecord)
                           : nullptr;
}

// Every keyboard object reads the one shared keyboard.
MonoString* iPhoneKeyboard_get_text(MonoObject* self)
{
    return CreateManagedString(KeyboardRequestOf(self) != nullptr ? GetPlatformFacts().GetKeyboardText()
                                                         : std::string());
}

ScriptingBool iPhoneKeyboard_get_done(MonoObject* self)
{
    return KeyboardRequestOf(self) != nullptr && GetPlatformFacts().IsKeyboardDone() ? 1 : 0;
}

// Deletes the request (on the main thread when a finalizer asks); the
// keyboard on the screen is left as it is.
void iPhoneKeyboard_Destroy(MonoObject* self)
{
    ReleaseOnMainThread(DeleteKeyboardRequest, TakeWrapperNativePointer(self));
}

} // namespace

void RegisterInputBindings()
{
    static const InternalCall kCalls[] = {
        {"VeltoEngine.Input::GetKeyDownString", &Input_GetKeyDownString},
        {"VeltoEngine.Input::GetAxis", &Input_GetAxis},
        {"VeltoEngine.Input::GetMouseButton", &Input_MouseButton<&InputManager::GetMouseButton>},
        {"VeltoEngine.Input::GetMouseButtonDown", &Input_MouseButton<&InputManager::GetMouseButtonDown>},
        {"VeltoEngine.Input::GetMouseButtonUp", &Input_MouseButton<&InputManager::GetMouseButtonUp>},
        {"VeltoEngine.Input::get_mousePosition", &Input_get_mousePosition},
        {"VeltoEngine.Input::get_acceleration", &Input_get_acceleration},
        {"VeltoEngine.Input::GetTouch", &Input_GetTouch},
        {"VeltoEngine.Input::get_touchCount", &Input_get_touchCount},
        {"VeltoEngine.Input::get_deviceOrientation", &Input_get_deviceOrientation},
        {"VeltoEngine.Input::get_compositionString", &Input_get_compositionString},
        {"VeltoEngine.Input::INTERNAL_set_compositionCursorPos", &Input_INTERNAL_set_compositionCursorPos},
        {"VeltoEngine.iPhoneKeyboard::iPhoneKeyboard_InternalConstructorHelper",
         &iPhoneKeyboard_iPhoneKeyboard_InternalConstructorHelper},
        {"VeltoEngine.iPhoneKeyboard::get_text", &iPhoneKeyboard_get_text},
        {"VeltoEngine.iPhoneKeyboard::get_done", &iPhoneKeyboard_get_done},
        {"VeltoEngine.iPhoneKeyboard::Destroy", &iPhoneKeyboard_Destroy},
    };
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
