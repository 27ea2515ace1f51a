#pragma once
#include "Runtime/BaseClasses/PersistentObjectServices.h"

#include <map>
#include <string>
#include <utility>

namespace Velto::Testing {

// Stands in for the persistent manager while it lives: knows which instance
// IDs belong to which (file ID, path ID) and file path, and which objects it
// can "load". Counts the questions it was asked.
class FakePersistentObjectServices {
public:
    FakePersistentObjectServices()
    {
        s_Current = this;
        PersistentObjectServices services;
        services.loadObjectOnMainThread = &Load;
        services.loadObjectForLoadingThread = &Load;
        services.isObjectAvailable = [](InstanceID id) { return s_Current->loadable.count(id) != 0; };
        services.serializedReferenceToInstanceID = [](int32_t fileID, int32_t pathID) {
            const auto found = s_Current->idsByReference.find({fileID, pathID});
            return found != s_Current->idsByReference.end() ? found->second : InstanceID(0);
        };
        services.instanceIDToSerializedReference = [](InstanceID id) {
            for (const auto& [reference, instanceID] : s_Current->idsByReference) {
                if (instanceID == id)
                    return SerializedReference{reference.first, reference.second};
            }
            return SerializedReference{};
        };
        services.instanceIDToPathName = [](InstanceID id) {
            const auto found = s_Current->pathNames.find(id);
            return found != s_Current->pathNames.end() ? found->second : std::string();
        };
        services.detachObjectFromFile = [](InstanceID id, int) { ++s_Current->detachCount; };
        SetPersistentObjectServices(services);
    }
    ~FakePersistentObjectServices()
    {
        SetPersistentObjectServices(PersistentObjectServices());
        s_Current = nullptr;
    }
    FakePersistentObjectServices(const FakePersistentObjectServices&) = delete;
    FakePersistentObjectServices& operator=(const FakePersistentObjectServices&) = delete;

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
    static Object* Load(InstanceID id)
    {
        ++s_Current->loadCount;
        const auto found = s_Current->loadable.find(id);
        return found != s_Current->loadable.end() ? found->second : nullptr;
    }

    static inline FakePersistentObjectServices* s_Current = nullptr;
};

} // namespace Velto::Testing
