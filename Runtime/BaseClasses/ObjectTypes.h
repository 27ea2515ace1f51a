#pragma once
#include <cstdint>

namespace Velto {

// Identity of a live engine object. Always even; 0 means none. Objects made at
// run time count down from -12, objects of serialized files count up from 2.
using InstanceID = int32_t;

// Fixed number of an engine class, stored with every object in serialized files.
using ClassID = int32_t;

// How an object is created through the class registry, and so how it enters
// the object registry.
enum ObjectCreationMode : int32_t {
    kCreateObjectOnMainThread = 0,     // registered at once, taking the registry lock
    kCreateObjectOnLoadingThread = 1,  // registered later, when the main thread integrates it
    kCreateObjectRegistryLocked = 2,   // registered at once; the caller already holds the lock
};

// Modes of Object::ActivateAfterLoad.
enum ActivateAfterLoadMode : int32_t {
    kActivateDefault = 0,                 // created by code (default managers)
    kActivateLoadedOnMainThread = 1,      // read and registered on the main thread
    kActivateIntegratedFromLoadingThread = 3,
    kActivateInstantiated = 4,            // made by cloning or created for a script
    kActivateAttachedToActiveGameObject = 8,   // a component attached to (or activated with) an active game object
};

} // namespace Velto
