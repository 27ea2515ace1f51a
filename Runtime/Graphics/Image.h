#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Velto {

// A pixel buffer in one of the uncompressed byte formats: RGBA32 (texture
// format 4) or RGB24 (format 3). Rows are stored bottom row first, as the GL
// reads them back, with no padding between rows.
class Image {
public:
    // Zero-filled; an unsupported format or a negative size gives an empty image.
    Image(int width, int height, int format);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetFormat() const { return m_Format; }
    int GetRowBytes() const { return m_Width * BytesPerPixel(m_Format); }
    uint8_t* GetData() { return m_Pixels.data(); }
    const uint8_t* GetData() const { return m_Pixels.data(); }

    // Converts in place between RGBA32 and RGB24 (dropping or adding an opaque
    // alpha). False, unchanged, for any other format.
    bool ConvertToFormat(int format);

    // 4 for RGBA32, 3 for RGB24, 0 for the rest.
    static int BytesPerPixel(int format);

private:
    int m_Width = 0;
    int m_Height = 0;
    int m_Format = 0;
    std::vector<uint8_t> m_Pixels;
};

// Encodes the image as an 8-bit PNG (RGB for RGB24, RGBA for RGBA32) with the
// top row first, and writes it to the file. False on failure (nothing or a
// partial file is left, as the file layer leaves it).
bool WriteImageAsPNG(const Image& image, const std::string& path);
// The same PNG in memory.
bool EncodeImageAsPNG(const Image& image, std::vector<uint8_t>& outBytes);

} // namespace Velto
