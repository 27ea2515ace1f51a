#pragma once
#include <cstdint>
#include <string>

namespace Velto {

class BitStream;

// Names one networked object identically on every peer. Scene IDs (type 1)
// are numbered within a loaded level and carry that level's prefix; allocated
// IDs (type 0) come from the batches the server hands out, so their number
// tells their owner. The all-zero value means unassigned and never names a view.
struct NetworkViewID {
    static constexpr uint32_t kTypeAllocated = 0;
    static constexpr uint32_t kTypeScene = 1;
    // The largest number either form can put on the wire.
    static constexpr uint32_t kMaxSceneID = (1u << 14) - 1;
    static constexpr uint32_t kMaxSceneLevelPrefix = (1u << 15) - 1;
    static constexpr uint32_t kMaxAllocatedID = (1u << 29) - 1;

    uint32_t m_LevelPrefix = 0;   // scene IDs only; not serialized
    uint32_t m_ID = 0;
    uint32_t m_Type = kTypeAllocated;

    bool operator==(const NetworkViewID&) const = default;
    bool IsUnassigned() const { return *this == NetworkViewID {}; }
    bool IsScene() const { return m_Type == kTypeScene; }

    // Appends the 16- or 32-bit packed form. An ID beyond what the forms can
    // hold writes nothing and answers false; the caller drops the message.
    bool Write(BitStream& stream) const;
    // Reads a packed ID. On failure (too few bits, or the 64-bit form, which
    // this engine never writes) the ID is all zero, the read position is where
    // it was, and the caller treats the message as naming no view.
    bool Read(BitStream& stream);
    // "SceneID: %u Level Prefix: %u" or "AllocatedID: %d", as every log names views.
    std::string ToString() const;

    static const char* GetTypeString() { return "NetworkViewID"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferUInt32(m_ID, "m_ID");
        transfer.TransferUInt32(m_Type, "m_Type");
    }
};

} // namespace Velto
