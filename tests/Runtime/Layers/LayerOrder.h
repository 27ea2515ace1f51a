#pragma once
#include <array>
#include <string_view>
#include <vector>

// The engine's folders from the bottom up. A file may include files of its own
// layer and of the layers below it, never of a layer above: a lower folder
// that must reach up declares an interface and the upper folder installs the
// implementation at start-up. Folders on one line build into one library.
// The README's Layout table states the same order; a new engine folder joins
// this table before any of its files is accepted.
namespace Velto::LayerOrder {

struct Layer {
    std::string_view library;
    std::array<std::string_view, 2> folders;   // empty entries unused
};

inline constexpr Layer kLayers[] = {
    {"velto_core", {"Runtime/Utilities", "Runtime/Threads"}},
    {"velto_objects", {"Runtime/BaseClasses", "Runtime/Serialize"}},
    {"velto_input", {"Runtime/Input"}},
    {"velto_gfxdevice", {"Runtime/GfxDevice"}},
    {"velto_graphics", {"Runtime/Graphics"}},
    {"velto_filters", {"Runtime/Filters"}},
    {"velto_shaders", {"Runtime/Shaders"}},
    {"velto_camera", {"Runtime/Camera"}},
    {"velto_animation", {"Runtime/Animation"}},
    {"velto_audio", {"Runtime/Audio"}},
    {"velto_mono", {"Runtime/Mono"}},
    {"velto_network", {"Runtime/Network"}},
    {"velto_dynamics", {"Runtime/Dynamics"}},
    {"velto_misc", {"Runtime/Misc"}},
    {"velto_export", {"Runtime/Export"}},
    {"velto_linuxplayer", {"PlatformDependent/LinuxPlayer"}},
};

// Includes that still go upward, as "including file -> included file". Each
// is being turned around; the test fails on one that no longer occurs, so the
// list only shrinks.
inline const std::vector<std::string_view> kKnownUpwardIncludes = {
    "Runtime/Audio/AudioManager.cpp -> Runtime/Misc/ProjectSettings.h",
    "Runtime/BaseClasses/GameObject.cpp -> Runtime/Graphics/Transform.h",
    "Runtime/BaseClasses/PlaceholderClasses.h -> Runtime/GfxDevice/GfxDeviceTypes.h",
    "Runtime/BaseClasses/PlaceholderClasses.h -> Runtime/Graphics/Texture.h",
    "Runtime/BaseClasses/PlaceholderClasses.h -> Runtime/Graphics/Transform.h",
    "Runtime/Dynamics/PhysicsManager.cpp -> Runtime/Misc/BuildSettings.h",
    "Runtime/GfxDevice/GraphicsCaps.cpp -> Runtime/Graphics/TextureFormat.h",
    "Runtime/GfxDevice/opengles20/GraphicsCapsGLES20.cpp -> Runtime/Graphics/TextureFormat.h",
    "Runtime/GfxDevice/opengles20/TexturesGLES20.cpp -> Runtime/Graphics/Image.h",
    "Runtime/GfxDevice/opengles20/TexturesGLES20.cpp -> Runtime/Graphics/TextureDecompression.h",
    "Runtime/GfxDevice/opengles20/TexturesGLES20.cpp -> Runtime/Graphics/TextureFormat.h",
    "Runtime/Mono/Coroutine.cpp -> Runtime/Misc/DelayedCallManager.h",
    "Runtime/Mono/MonoBehaviour.cpp -> Runtime/Misc/DelayedCallManager.h",
    "Runtime/Mono/ScriptFieldAssignment.cpp -> Runtime/Misc/GameObjectUtility.h",
    "Runtime/Mono/ScriptingUtility.cpp -> Runtime/Misc/AssetBundleCreateRequest.h",
    "Runtime/Mono/ScriptingUtility.cpp -> Runtime/Misc/DelayedCallManager.h",
    "Runtime/Serialize/CloneObject.cpp -> Runtime/Graphics/Transform.h",

};

} // namespace Velto::LayerOrder
