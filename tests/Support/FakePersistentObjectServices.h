#pragma once
#include "Runtime/BaseClasses/PersistentObjectServices.h"

#include <map>
#include <string>
#include <utility>

namespace Velto::Testing {

// Stands in for the persistent manager while it lives: knows which instance
// IDs belong to which (file ID, path ID) and file path, and which objects it
// can "load". Counts the questions it was asked.
class FakePersistentObjectServices : public PersistentObjectServices {
public:
    FakePersistentObjectServices() { SetPersistentObjectServices(this); }
    ~FakePersistentObjectServices() override { SetPersistentObjectServices(nullptr); }
    FakePersistentObjectServices(const FakePersistentObjectServices&) = delete;
    FakePersistentObjectServices& operator=(const FakePersistentObjectServices&) = delete;

    const char* GetName() const override { return "fake persistent object services"; }
    Object* LoadObjectOnMainThread(InstanceID id) override { return Load(id); }
    Object* LoadObjectForLoadingThread(InstanceID id) override { return Load(id); }
    bool IsObjectAvailable(InstanceID id) override { return loadable.count(id) != 0; }
    InstanceID SerializedReferenceToInstanceID(int32_t fileID, int32_t pathID) override
    {
        const auto found = idsByReference.find({fileID, pathID});
        return found != idsByReference.end() ? found->second : InstanceID(0);
    }
    SerializedReference InstanceIDToSerializedReference(InstanceID id) override
    {
        for (const auto& [reference, instanceID] : idsByReference) {
            if (instanceID == id)
                return SerializedReference{reference.first, reference.second};
        }
        return SerializedReference{};
    }
    std::string InstanceIDToPathName(InstanceID id) override
    {
        const auto found = pathNames.find(id);
        return found != pathNames.end() ? found->second : std::string();
    }
    void DetachObjectFromFile(InstanceID, int) override { ++detachCount; }

    // A reference (file ID, path ID) <-> instance ID pair.
    void AddReference(int32_t fileID, int32_t pathID, InstanceID instanceID)
    {
        idsByReference[{fileID, pathID}] = instanceID;
    }

    std::map<std::pair<int32_t, int32_t>, InstanceID> idsByReference;
    std::map<InstanceID, std::string> pathNames;
    std::map<InstanceID, Object*> loadable;   // what a load of the ID returns
    int loadCount = 0;
    int detachCount = 0;

private:
    Object* Load(InstanceID id)
    {
        ++loadCount;
        const auto found = loadable.find(id);
        return found != loadable.end() ? found->second : nullptr;
    }
};

} // namespace Velto::Testing
