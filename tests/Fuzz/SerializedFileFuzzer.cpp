// libFuzzer target: opens arbitrary bytes as a serialized file through the
// persistent manager, loads every object it lists, writes each back and
// describes the file as the inspector does. Bad bytes must give refusals, never crashes.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/StreamByteSource.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "SerializedFileInspector.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

Velto::PersistentManager& GetManager()
{
    static Velto::PathNamePersistentManager* const manager = [] {
        // Reports of refused files would drown the fuzzer's own output.
        Velto::SetConsoleStreamOverride(std::fopen("/dev/null", "w"));
        Velto::InitializeObjectModelForTools();
        return new Velto::PathNamePersistentManager(2);
    }();
    return *manager;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Velto::PersistentManager& manager = GetManager();
    if (size > 0x7FFFFFFF)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    std::vector<uint8_t*> blocks;
    for (size_t offset = 0; offset < size; offset += Velto::MemoryCacherReadBlocks::kBlockSize)
        blocks.push_back(bytes.data() + offset);

    static const std::string kPath = "fuzz/input";
    if (!manager.OpenStreamedFile(kPath, blocks.data(), 0, static_cast<uint32_t>(size)))
        return 0;
    std::vector<int32_t> pathIDs;
    Velto::SerializedFile* const file = manager.GetSerializedFile(kPath);
    if (file != nullptr) {
        file->ListLoadableObjects(pathIDs);
        (void)Velto::DescribeSerializedFile(*file);
    }
    std::vector<Velto::Object*> loaded;
    for (const int32_t pathID : pathIDs) {
        // Managers act on the whole engine when they are activated (the Mono
        // manager reloads the script assemblies); their bytes are still read
        // by the description above.
        if (Velto::IsDerivedFromClassID(file->GetClassIDOfPathID(pathID), Velto::ClassIDs::GameManager))
            continue;
        const Velto::InstanceID id = manager.InstanceIDForPathAndLocalID(kPath, pathID);
        // A table may list a path ID twice; the second load finds the first object.
        Velto::Object* const object = manager.LoadObjectOnMainThread(id);
        if (object != nullptr && std::find(loaded.begin(), loaded.end(), object) == loaded.end())
            loaded.push_back(object);
    }
    // Every field read must hold a value of its type (a bool 0 or 1, ...):
    // writing the objects back reads each field once more.
    for (Velto::Object* const object : loaded) {
        Velto::MemoryWriteSink sink;
        Velto::StreamWriteTransfer writer(sink, 0);
        object->TransferWrite(writer);
    }
    // Whatever links the file gave, the loaded hierarchies must be walkable
    // both ways.
    for (Velto::Object* const object : loaded) {
        if (Velto::Transform* const transform = Velto::DynamicObjectCast<Velto::Transform>(object)) {
            (void)transform->GetTransformDepth();
            (void)transform->GetLocalToWorldMatrix();
            transform->InvalidateTransformCacheRecursive();
        }
    }
    // Every object of the file goes, managers that a reference loaded
    // included, so that none is found again under the next input's IDs.
    for (const int32_t pathID : pathIDs) {
        const Velto::InstanceID id = manager.InstanceIDForPathAndLocalID(kPath, pathID);
        Velto::DeleteObjectInstance(Velto::FindObjectInRegistry(id));
    }
    manager.CloseStreamedFile(kPath);
    return 0;
}
