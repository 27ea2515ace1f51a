#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace Velto {

// The length of Sha256Hex's text.
inline constexpr size_t kSha256HexLength = 64;

// The SHA-256 digest of the bytes as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

} // namespace Velto
