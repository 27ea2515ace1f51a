#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Velto::Testing {

// Positions of a stored Texture2D's fields after its "m_Name" (an int32
// length, the characters, padding to 4 bytes).
enum class StoredTextureField : size_t {
    Width = 0,                // "m_Width", int32
    Height = 4,               // "m_Height", int32
    CompleteImageSize = 8,    // "m_CompleteImageSize", int32
    Format = 12,              // "m_TextureFormat", int32
    MipMap = 16,              // "m_MipMap", one byte
    ImageCount = 20,          // "m_ImageCount", int32
};

// Where the field of the first texture named name lies in bytes (a stored
// object or a whole serialized file, little-endian); npos when no such name
// is stored at a 4-byte aligned position.
inline size_t FindStoredTextureField(const std::vector<uint8_t>& bytes, const std::string& name,
                                     StoredTextureField field)
{
    std::vector<uint8_t> pattern(4);
    const uint32_t length = static_cast<uint32_t>(name.size());
    for (int i = 0; i < 4; ++i)
        pattern[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
    pattern.insert(pattern.end(), name.begin(), name.end());
    const size_t nameBytes = (pattern.size() + 3) / 4 * 4;
    for (size_t at = 0; at + nameBytes + 24 <= bytes.size(); at += 4) {
        if (std::memcmp(bytes.data() + at, pattern.data(), pattern.size()) == 0)
            return at + nameBytes + static_cast<size_t>(field);
    }
    return std::string::npos;
}

// Writes value over the field (one byte for MipMap, else four); false when
// the texture is not there.
inline bool PatchStoredTextureField(std::vector<uint8_t>& bytes, const std::string& name, StoredTextureField field,
                                    int32_t value)
{
    const size_t at = FindStoredTextureField(bytes, name, field);
    if (at == std::string::npos)
        return false;
    const size_t size = field == StoredTextureField::MipMap ? 1 : 4;
    for (size_t i = 0; i < size; ++i)
        bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    return true;
}

} // namespace Velto::Testing
