#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Velto {

class BitStream;
struct NetworkViewID;
struct Quaternionf;
struct Vector3f;

// Reads or writes a sequence of typed values on a bit stream, so that one
// serializer both packs and unpacks. With delta, each value is compared with
// the previous state (the values last sent or received, in visiting order)
// and costs a 0 bit when unchanged; every value visited is appended to the
// new state, which becomes the next previous state.
//
// State buffers hold each value little-endian: bool and uint8 1 byte, int32
// and float 4, NetworkViewID 12 (level prefix, ID, type), a byte buffer an
// int32 length then its bytes. Past the end of the previous state values read
// as zero. On the stream: bool 1 bit, uint8 8 bits, int32 and float 32 bits in
// network byte order, view IDs packed, byte buffers raw without their length.
//
// A failed read sets ok to false and keeps the value it had; so do all later
// reads, since the rest of the message is out of place. A view ID that cannot
// be packed sets ok to false too, and the caller drops the message.
class StatePacker {
public:
    // Without delta.
    StatePacker(BitStream& stream, bool reading);
    // With delta. newState and previousState are not owned and must outlive
    // the packer; previousState may be null with previousSize 0. The values
    // are appended to newState, which holds exactly them once the packer is
    // destroyed (until then it may have spare bytes at its end).
    StatePacker(BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previousState,
                uint32_t previousSize, bool reading);
    ~StatePacker();
    StatePacker(const StatePacker&) = delete;
    StatePacker& operator=(const StatePacker&) = delete;

    void Serialize(bool& value);
    void Serialize(uint8_t& value);
    void Serialize(int32_t& value);
    // Unchanged when within threshold of the previous value; the previous
    // value is then kept in the new state, so a slow drift is sent once it
    // has added up past the threshold.
    void Serialize(float& value, float threshold);
    void Serialize(Vector3f& value, float threshold);
    void Serialize(Quaternionf& value, float threshold);
    void Serialize(NetworkViewID& value);
    // length raw bytes. Never delta-compressed: with delta the bytes are sent
    // every time and the new state records them.
    void Serialize(uint8_t* bytes, int32_t length);

    bool IsChanged() const { return m_Changed; }
    bool IsOk() const { return m_Ok; }
    bool IsReading() const { return m_Reading; }

private:
    template<class Codec, class T>
    void SerializeValue(T& value, float threshold);
    template<class Codec, class T>
    void SerializeOther(T& value);
    void TakePrevious(void* outBytes, uint32_t byteCount);
    void AppendState(const void* bytes, uint32_t byteCount);
    void GrowNewState(uint32_t byteCount);

    BitStream& m_Stream;
    const uint8_t* m_PreviousState = nullptr;
    size_t m_PreviousSize = 0;
    size_t m_PreviousPosition = 0;
    std::vector<uint8_t>* m_NewState = nullptr;   // null: no delta
    // Where the next value goes in m_NewState and the end of its spare bytes.
    uint8_t* m_NewStateCursor = nullptr;
    uint8_t* m_NewStateEnd = nullptr;
    bool m_Changed = false;
    bool m_Reading = false;
    bool m_Ok = true;
};

} // namespace Velto
