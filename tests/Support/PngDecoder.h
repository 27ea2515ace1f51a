#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Velto::Testing {

// A PNG decoded without libpng (zlib and the format's own rules only), so
// that the engine's PNG writer is checked by an independent reader. Handles
// 8-bit greyscale, RGB and RGBA images without interlacing.
struct DecodedPng {
    int width = 0;
    int height = 0;
    int channels = 0;              // 3 RGB, 4 RGBA, 1 grey
    std::vector<uint8_t> pixels;   // top row first, channels per pixel
};

// False with a reason for anything it cannot read.
bool DecodePng(const std::vector<uint8_t>& bytes, DecodedPng& outImage, std::string& outError);
bool DecodePngFile(const std::string& path, DecodedPng& outImage, std::string& outError);

} // namespace Velto::Testing
