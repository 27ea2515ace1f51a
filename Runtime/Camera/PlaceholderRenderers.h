#pragma once
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/ParticleRenderer.h"
#include "Runtime/Camera/Renderer.h"

#include "Runtime/Camera/TrailRenderer.h"

// The renderer classes whose subsystems are not built yet. Each is registered
// with its final class ID and renderer kind and takes part in the scene with
// the bounds it can answer; none draws anything yet. A subsystem that builds
// one moves it into its own files (same name, same VELTO_DECLARE_OBJECT_CLASS
// line) and removes it here. Every renderer class is built now.
