#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Velto::Testing {

// An 8-bit RGBA image, top row first.
struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// Writes GL read-back pixels (RGBA, bottom row first) as an RGBA PNG file.
bool WritePngFromReadBack(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels);
// Decodes an 8-bit RGB or RGBA PNG file into RGBA; false when it cannot.
bool ReadPng(const std::string& path, PngImage& image);

} // namespace Velto::Testing
