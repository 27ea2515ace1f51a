#pragma once
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"
#include "Support/SerializedFileBytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velto::Testing {

// Object bytes of scene objects for hand-made files (MakeVersion9File):
// references are (file ID 0, path ID) pairs into the same file, path ID 0
// standing for none.

// One entry of a game object's component list: the class ID it gives and
// the path ID of the object it names.
struct ComponentEntry {
    int32_t classID;
    int32_t pathID;
};

// A game object with the component list given.
inline std::vector<uint8_t> GameObjectBytes(const std::string& name, const std::vector<ComponentEntry>& components,
                                            uint32_t layer = 0, uint16_t tag = 0)
{
    ByteBuilder bytes;
    bytes.LE32(static_cast<uint32_t>(components.size()));   // m_Component
    for (const ComponentEntry& entry : components)
        bytes.LE32(static_cast<uint32_t>(entry.classID)).LE32(0).LE32(static_cast<uint32_t>(entry.pathID));
    bytes.LE32(layer).LE32(static_cast<uint32_t>(name.size()));   // m_Layer, m_Name
    for (const char c : name)
        bytes.Byte(static_cast<uint8_t>(c));
    bytes.ZerosTo((bytes.Size() + 3) / 4 * 4);
    bytes.LE16(tag).Byte(1);   // m_Tag, m_IsActive
    return bytes.Get();
}

// A game object with one Transform (at path ID transformID).
inline std::vector<uint8_t> GameObjectBytes(const std::string& name, int32_t transformID, uint32_t layer = 0,
                                            uint16_t tag = 0)
{
    return GameObjectBytes(name, {{4, transformID}}, layer, tag);
}

// A MeshFilter of the game object at gameObjectID, without a mesh.
inline std::vector<uint8_t> MeshFilterBytes(int32_t gameObjectID)
{
    ByteBuilder bytes;
    bytes.LE32(0).LE32(static_cast<uint32_t>(gameObjectID));   // m_GameObject
    bytes.LE32(0).LE32(0);                                      // m_Mesh
    return bytes.Get();
}

// A Transform of the game object at gameObjectID, with the children and the
// father (0: a root) at the given path IDs.
inline std::vector<uint8_t> TransformBytes(int32_t gameObjectID, const Quaternionf& rotation,
                                           const Vector3f& position, const Vector3f& scale,
                                           const std::vector<int32_t>& childIDs = {}, int32_t fatherID = 0)
{
    ByteBuilder bytes;
    bytes.LE32(0).LE32(static_cast<uint32_t>(gameObjectID));   // m_GameObject
    bytes.LEFloat(rotation.x).LEFloat(rotation.y).LEFloat(rotation.z).LEFloat(rotation.w);
    bytes.LEFloat(position.x).LEFloat(position.y).LEFloat(position.z);
    bytes.LEFloat(scale.x).LEFloat(scale.y).LEFloat(scale.z);
    bytes.LE32(static_cast<uint32_t>(childIDs.size()));        // m_Children
    for (const int32_t childID : childIDs)
        bytes.LE32(0).LE32(static_cast<uint32_t>(childID));
    bytes.LE32(0).LE32(static_cast<uint32_t>(fatherID));       // m_Father
    return bytes.Get();
}

} // namespace Velto::Testing
