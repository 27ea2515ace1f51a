#pragma once
#include <array>
#include <string_view>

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
    {"velto_gui", {"Runtime/GUI"}},
    {"velto_mono", {"Runtime/Mono"}},
    {"velto_network", {"Runtime/Network"}},
    {"velto_dynamics", {"Runtime/Dynamics"}},
    {"velto_misc", {"Runtime/Misc"}},
    {"velto_export", {"Runtime/Export"}},
    {"velto_linuxplayer", {"PlatformDependent/LinuxPlayer"}},
};

} // namespace Velto::LayerOrder
