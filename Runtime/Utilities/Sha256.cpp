#include "Runtime/Utilities/Sha256.h"

#include <cstdint>

#include <nettle/sha2.h>

namespace Velto {

std::string Sha256Hex(std::string_view bytes)
{
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, SHA256_DIGEST_SIZE, digest);
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    static_assert(kSha256HexLength == 2 * SHA256_DIGEST_SIZE);
    text.reserve(kSha256HexLength);
    for (const uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

} // namespace Velto
