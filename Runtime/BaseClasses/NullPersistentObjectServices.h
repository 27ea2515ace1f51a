#pragma once
#include "Runtime/BaseClasses/PersistentObjectServices.h"

namespace Velto {

// The persistent object services of an engine without a persistent manager:
// no file is known, nothing loads, nothing is available, references are 0.
// Silent: such an engine (the object model's tests, tools that make their
// objects in memory) asks these questions of every reference it resolves;
// the player's start-up names it when it is still installed. Tests derive
// from it to answer a few questions themselves.
class NullPersistentObjectServices : public PersistentObjectServices {
public:
    const char* GetName() const override { return "null persistent object services"; }

    Object* LoadObjectOnMainThread(InstanceID) override { return nullptr; }
    Object* LoadObjectForLoadingThread(InstanceID) override { return nullptr; }
    bool IsObjectAvailable(InstanceID) override { return false; }
    InstanceID SerializedReferenceToInstanceID(int32_t, int32_t) override { return 0; }
    SerializedReference InstanceIDToSerializedReference(InstanceID) override { return {}; }
    std::string InstanceIDToPathName(InstanceID) override { return std::string(); }
    void DetachObjectFromFile(InstanceID, int) override {}
};

} // namespace Velto
