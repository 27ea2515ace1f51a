#pragma once
#include <string_view>

// The engine's libraries from the bottom up, and the places of the source
// tree each one builds from. A file may include files of its own library and
// of the libraries below it, never of one above: a lower library that must
// reach up declares an interface and the upper one installs the
// implementation at start-up. Each library links only libraries below it.
// The layer table of docs/architecture.md states the same order; a new engine folder joins
// this table before any of its files is accepted.
namespace Velto::LayerOrder {

inline constexpr std::string_view kLibraries[] = {
    "velto_core",
    "velto_audio_kit",
    "velto_objects",
    "velto_input",
    "velto_gfxdevice",
    "velto_graphics",
    "velto_shadertext",
    "velto_filters",
    "velto_shaders",
    "velto_camera",
    "velto_animation",
    "velto_audio",
    "velto_gui",
    "velto_mono",
    "velto_network",
    "velto_dynamics",
    // Runtime/Misc's three libraries: the settings and game-object services
    // below loading, background and level loading, the player.
    "velto_misc_core",
    "velto_loading",
    "velto_misc",
    "velto_export",
    "velto_linuxplayer",
    // Test support above every engine library: no engine file includes it.
    "velto_recording_device",
};

// A folder (every file below it) or a file without its extension; the
// longest place that holds a path decides its library.
struct Place {
    std::string_view path;
    std::string_view library;
};

inline constexpr Place kPlaces[] = {
    {"Runtime/Utilities", "velto_core"},
    {"Runtime/Threads", "velto_core"},
    {"Runtime/Audio/Kit", "velto_audio_kit"},
    {"Runtime/BaseClasses", "velto_objects"},
    {"Runtime/Serialize", "velto_objects"},
    {"Runtime/Input", "velto_input"},
    {"Runtime/GfxDevice", "velto_gfxdevice"},
    {"Runtime/Graphics", "velto_graphics"},
    {"External/shadertext", "velto_shadertext"},
    {"Runtime/Filters", "velto_filters"},
    {"Runtime/Shaders", "velto_shaders"},
    {"Runtime/Camera", "velto_camera"},
    {"Runtime/Animation", "velto_animation"},
    {"Runtime/Audio", "velto_audio"},
    {"Runtime/GUI", "velto_gui"},
    {"Runtime/Mono", "velto_mono"},
    {"Runtime/Network", "velto_network"},
    {"Runtime/Dynamics", "velto_dynamics"},
    {"Runtime/Misc", "velto_misc"},
    {"Runtime/Misc/BuildSettings", "velto_misc_core"},
    {"Runtime/Misc/ComponentRequirement", "velto_misc_core"},
    {"Runtime/Misc/GameObjectUtility", "velto_misc_core"},
    {"Runtime/Misc/QualitySettings", "velto_misc_core"},
    {"Runtime/Misc/GarbageCollectSharedAssets", "velto_loading"},
    {"Runtime/Misc/PreloadBackgroundLoading", "velto_loading"},
    {"Runtime/Misc/PreloadData", "velto_loading"},
    {"Runtime/Misc/PreloadLevelOperation", "velto_loading"},
    {"Runtime/Misc/PreloadManager", "velto_loading"},
    {"Runtime/Misc/ResourceManager", "velto_loading"},
    {"Runtime/Misc/SaveAndLoadHelper", "velto_loading"},
    {"Runtime/Export", "velto_export"},
    {"PlatformDependent/LinuxPlayer", "velto_linuxplayer"},
    {"Runtime/GfxDevice/RecordingGfxDevice", "velto_recording_device"},
};

} // namespace Velto::LayerOrder
