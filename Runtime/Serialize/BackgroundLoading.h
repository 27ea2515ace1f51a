#pragma once

namespace Velto {

// What the script runtime asks of the background loading above it (the
// preload manager's loading thread). The player installs its implementation
// with the object model's interfaces (InstallObjectModelInterfaces); until then
// NullBackgroundLoading answers as though no loading thread existed. Main
// thread only.
class BackgroundLoading {
public:
    virtual ~BackgroundLoading() = default;

    // Names the implementation in start-up lines and tests.
    virtual const char* GetName() const = 0;

    // Finishes every queued load and stops the loading thread (before the
    // script host changes assemblies).
    virtual void StopLoadingThread() = 0;
};

// Never null: the installed implementation or NullBackgroundLoading.
BackgroundLoading& GetBackgroundLoading();
// Installs the implementation (not owned; it outlives every call); null
// brings back the null implementation.
void SetBackgroundLoading(BackgroundLoading* loading);
// True while NullBackgroundLoading answers.
bool IsNullBackgroundLoadingInstalled();

} // namespace Velto
