#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/TemporaryDirectory.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velto::Testing {

// Writes objects into serialized files in a temporary folder with the
// engine's writer and loads them back by instance ID through the persistent
// manager, as the player loads its files (loaded objects are activated). It
// owns the one persistent manager, so only one may exist at a time; objects
// loaded through it must go before it does.
class SerializedFileRoundTrip {
public:
    // Writes a new file holding the objects under local IDs 1, 2, ... in list order.
    bool Write(const std::vector<Object*>& objects)
    {
        m_Path = m_Directory / ("file" + std::to_string(m_FileCount++));
        return WriteSerializedFile(m_Path, objects);
    }

    // The object of a local ID in the last file written, loaded from it; null
    // when it does not load as a T.
    template<class T>
    ScopedObject<T> Load(int32_t localID = 1)
    {
        const InstanceID instanceID = m_Manager.InstanceIDForPathAndLocalID(m_Path, localID);
        return ScopedObject<T>(DynamicObjectCast<T>(PPtrToObject(instanceID)));
    }

    // The bytes the last file written stores for the object of a local ID; empty without one.
    std::vector<uint8_t> StoredBytes(int32_t localID = 1)
    {
        std::vector<uint8_t> bytes;
        SerializedFile* const file = m_Manager.GetSerializedFile(m_Path);
        if (file == nullptr || !file->ReadObjectBytes(localID, bytes))
            bytes.clear();
        return bytes;
    }

private:
    TemporaryDirectory m_Directory;
    PathNamePersistentManager m_Manager{2};
    std::string m_Path;
    int m_FileCount = 0;
};

} // namespace Velto::Testing
