#pragma once

namespace Velto {

// Settings every texture applies when it goes to the graphics device, chosen
// by the quality settings. Main thread only.

// Anisotropic filtering mode: 0 limits (1, 1), 2 limits (9, 16), any other (1, 16).
// The same mode again does nothing.
void SetGlobalAnisotropicMode(int mode);
int GetGlobalAnisotropicMode();
// Number of mip levels skipped when textures are uploaded (0 full
// resolution). The same value again does nothing.
void SetGlobalMipLevelSkip(int levels, bool reloadTextures);
int GetGlobalMipLevelSkip();

// The anisotropy limits of the current mode.
struct AnisotropyLimits {
    int minimum;
    int maximum;
};
AnisotropyLimits GetGlobalAnisotropyLimits();

} // namespace Velto
