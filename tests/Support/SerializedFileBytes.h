#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Velto::Testing {

// Builds serialized-file bytes by hand, value by value, without any engine
// code, so that tests can check the engine's reader and writer against the
// format itself rather than against each other.
class ByteBuilder {
public:
    ByteBuilder& BE32(uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            m_Bytes.push_back(static_cast<uint8_t>(value >> shift));
        return *this;
    }
    ByteBuilder& LE32(uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            m_Bytes.push_back(static_cast<uint8_t>(value >> shift));
        return *this;
    }
    ByteBuilder& LE16(uint16_t value)
    {
        m_Bytes.push_back(static_cast<uint8_t>(value));
        m_Bytes.push_back(static_cast<uint8_t>(value >> 8));
        return *this;
    }
    ByteBuilder& LEFloat(float value)
    {
        uint32_t bits;
        static_assert(sizeof(bits) == sizeof(value));
        __builtin_memcpy(&bits, &value, sizeof(bits));
        return LE32(bits);
    }
    ByteBuilder& Byte(uint8_t value)
    {
        m_Bytes.push_back(value);
        return *this;
    }
    // Zero-terminated.
    ByteBuilder& CString(const std::string& text)
    {
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        m_Bytes.push_back(0);
        return *this;
    }
    ByteBuilder& Bytes(const std::vector<uint8_t>& bytes)
    {
        m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    ByteBuilder& ZerosTo(size_t size)
    {
        if (m_Bytes.size() < size)
            m_Bytes.resize(size, 0);
        return *this;
    }
    size_t Size() const { return m_Bytes.size(); }
    const std::vector<uint8_t>& Get() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

// One object of a hand-made file.
struct FixtureObject {
    int32_t pathID;
    int16_t classID;
    std::vector<uint8_t> bytes;
};

// A version 9 file: 20-byte header, metadata (engine version, platform 9,
// no type trees, 32-bit path IDs, the object table, the externals' paths,
// empty user information), then the objects at 8-byte steps from a data
// offset of 16-byte steps.
inline std::vector<uint8_t> MakeVersion9File(const std::vector<FixtureObject>& objects,
                                             const std::vector<std::string>& externals = {},
                                             const std::string& engineVersion = "3.4.2f2")
{
    std::vector<uint32_t> starts;
    uint32_t data = 0;
    for (const FixtureObject& object : objects) {
        data = (data + 7) / 8 * 8;
        starts.push_back(data);
        data += static_cast<uint32_t>(object.bytes.size());
    }
    ByteBuilder metadata;
    metadata.CString(engineVersion).LE32(9).LE32(0).LE32(0).LE32(static_cast<uint32_t>(objects.size()));
    for (size_t i = 0; i < objects.size(); ++i) {
        metadata.LE32(static_cast<uint32_t>(objects[i].pathID)).LE32(starts[i]);
        metadata.LE32(static_cast<uint32_t>(objects[i].bytes.size())).LE32(static_cast<uint32_t>(objects[i].classID));
        metadata.LE16(static_cast<uint16_t>(objects[i].classID)).LE16(0);
    }
    metadata.LE32(static_cast<uint32_t>(externals.size()));
    for (const std::string& path : externals)
        metadata.CString("").LE32(0).LE32(0).LE32(0).LE32(0).LE32(0).CString(path);
    metadata.CString("");

    const uint32_t dataOffset = static_cast<uint32_t>((20 + metadata.Size() + 15) / 16 * 16);
    ByteBuilder file;
    file.BE32(static_cast<uint32_t>(metadata.Size())).BE32(dataOffset + data).BE32(9).BE32(dataOffset);
    file.Byte(0).Byte(0).Byte(0).Byte(0).Bytes(metadata.Get()).ZerosTo(dataOffset);
    for (size_t i = 0; i < objects.size(); ++i)
        file.ZerosTo(dataOffset + starts[i]).Bytes(objects[i].bytes);
    return file.Get();
}

} // namespace Velto::Testing
