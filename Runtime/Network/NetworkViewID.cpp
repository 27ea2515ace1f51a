#include "Runtime/Network/NetworkViewID.h"

#include "Runtime/Network/BitStream.h"

#include <cstdio>

namespace Velto {

// Packed forms. The first bit picks the short (16-bit) or long form; a long
// form's second bit picks 32 (0) or 64 bits (1); then the type bit (0 scene,
// 1 allocated) and the fields, each a right-aligned bit field:
//
//   form             leading bits   fields                         bits
//   scene, short     0 0            prefix 4, ID 10                16
//   allocated, short 0 1            ID 14                          16
//   scene, long      1 0 0          prefix 15, ID 14               32
//   allocated, long  1 0 1          ID 29                          32
//   64-bit           1 1 type       (never written; refused)       64
namespace {

constexpr uint32_t kShortFormBits = 16;
constexpr uint32_t kLongFormBitsAfterSize = 30;
constexpr uint32_t kShortSceneMaxID = (1u << 10) - 1;
constexpr uint32_t kShortSceneMaxPrefix = (1u << 4) - 1;
constexpr uint32_t kShortAllocatedMaxID = (1u << 14) - 1;

} // namespace

bool NetworkViewID::Write(BitStream& stream) const
{
    if (m_Type == kTypeScene) {
        if (m_ID <= kShortSceneMaxID && m_LevelPrefix <= kShortSceneMaxPrefix) {
            stream.WriteBitsMsbFirst(0b00, 2);
            stream.WriteBitsRightAligned(m_LevelPrefix, 4);
            stream.WriteBitsRightAligned(m_ID, 10);
            return true;
        }
        if (m_ID > kMaxSceneID || m_LevelPrefix > kMaxSceneLevelPrefix)
            return false;
        stream.WriteBitsMsbFirst(0b100, 3);
        stream.WriteBitsRightAligned(m_LevelPrefix, 15);
        stream.WriteBitsRightAligned(m_ID, 14);
        return true;
    }
    if (m_Type != kTypeAllocated)   // a corrupt record: neither kind
        return false;
    if (m_ID <= kShortAllocatedMaxID) {
        stream.WriteBitsMsbFirst(0b01, 2);
        stream.WriteBitsRightAligned(m_ID, 14);
        return true;
    }
    if (m_ID > kMaxAllocatedID)
        return false;
    stream.WriteBitsMsbFirst(0b101, 3);
    stream.WriteBitsRightAligned(m_ID, 29);
    return true;
}

bool NetworkViewID::Read(BitStream& stream)
{
    *this = NetworkViewID {};
    const uint32_t start = stream.GetReadOffset();
    if (stream.GetNumberOfUnreadBits() < kShortFormBits)
        return false;
    bool isLong = false;
    bool isWide = false;
    bool isAllocated = false;
    stream.ReadBit(isLong);
    if (isLong) {
        stream.ReadBit(isWide);
        // The 64-bit form carries nothing this engine can name; reading on
        // would misplace every later field of the message.
        if (isWide || stream.GetNumberOfUnreadBits() < kLongFormBitsAfterSize) {
            stream.SetReadOffset(start);
            return false;
        }
    }
    stream.ReadBit(isAllocated);
    NetworkViewID id;
    id.m_Type = isAllocated ? kTypeAllocated : kTypeScene;
    if (!isAllocated)
        stream.ReadBitsRightAligned(id.m_LevelPrefix, isLong ? 15 : 4);
    stream.ReadBitsRightAligned(id.m_ID, isLong ? (isAllocated ? 29 : 14) : (isAllocated ? 14 : 10));
    *this = id;
    return true;
}

std::string NetworkViewID::ToString() const
{
    char text[64];
    if (m_Type == kTypeScene)
        std::snprintf(text, sizeof(text), "SceneID: %u Level Prefix: %u", m_ID, m_LevelPrefix);
    else
        std::snprintf(text, sizeof(text), "AllocatedID: %d", static_cast<int32_t>(m_ID));
    return text;
}

} // namespace Velto
