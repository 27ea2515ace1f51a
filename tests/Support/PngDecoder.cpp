/*
 * Decodes non-interlaced 8-bit greyscale, RGB or RGBA PNG images into one byte array of rows.
 * DecodePngFile reads the whole file and passes it to DecodePng. DecodePng checks the signature,
 * walks the chunks and verifies each CRC, gathers the IDAT data, inflates it with zlib, and hands
 * the rows to Unfilter to undo the per-row filters. On failure each function returns false, fills
 * error with a short reason, and may leave image partly filled.
 */
#include "Support/PngDecoder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <zlib.h>

namespace Velto::Testing {

namespace {

uint32_t ReadBE32(const uint8_t* bytes)
{
    // Lengths, sizes and CRCs are stored big-endian; for example, the bytes 00 00 00 0D give 13.
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

uint8_t Paeth(int a, int b, int c)
{
    // Predicts from the left byte a, the byte above b and the upper-left byte c, choosing
    // whichever is closest to a + b − c, with ties going to a and then b. Example: a=10, b=20,
    // c=15 gives p=15, pa=5, pb=5 and pc=0, so c is returned.
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

bool Unfilter(const std::vector<uint8_t>& raw, DecodedPng& image, std::string& error)
{
    const size_t stride = static_cast<size_t>(image.width) * image.channels;
    // Each row is one filter byte followed by stride bytes; for example, a 2×2 RGB image needs
    // (6+1)*2 = 14 bytes.
    if (raw.size() != (stride + 1) * image.height) {
        error = "image data has the wrong size";
        return false;
    }
    image.pixels.assign(stride * image.height, 0);
    const int bpp = image.channels;
    for (int y = 0; y < image.height; ++y) {
        const uint8_t filter = raw[y * (stride + 1)];
        const uint8_t* in = &raw[y * (stride + 1) + 1];
        uint8_t* out = &image.pixels[y * stride];
        // The row above is read from output that has already been unfiltered; on the first row it
        // counts as zeros.
        const uint8_t* up = y > 0 ? out - stride : nullptr;
        for (size_t x = 0; x < stride; ++x) {
            // Left neighbours are bpp bytes back, one whole pixel for 8-bit samples, and count as
            // zero at the start of the row.
            const int a = x >= static_cast<size_t>(bpp) ? out[x - bpp] : 0;
            const int b = up != nullptr ? up[x] : 0;
            const int c = (up != nullptr && x >= static_cast<size_t>(bpp)) ? up[x - bpp] : 0;
            int predictor = 0;
            switch (filter) {
            case 0: predictor = 0; break;
            case 1: predictor = a; break;
            case 2: predictor = b; break;
            // Integer division rounds down; for example, a=3 and b=4 give 3.
            case 3: predictor = (a + b) / 2; break;
            case 4: predictor = Paeth(a, b, c); break;
            default: error = "unknown row filter"; return false;
            }
            // The cast wraps the sum modulo 256; for example, 200 + 100 stores 44.
            out[x] = static_cast<uint8_t>(in[x] + predictor);
        }
    }
    return true;
}

} // namespace

bool DecodePng(const std::vector<uint8_t>& bytes, DecodedPng& image, std::string& error)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin())) {
        error = "no PNG signature";
        return false;
    }
    std::vector<uint8_t> compressed;
    bool sawHeader = false;
    bool sawEnd = false;
    size_t position = 8;
    // Each chunk is 4 length bytes, 4 type bytes, the data and a 4-byte CRC, which is 12 bytes
    // plus the length; the loop stops at IEND or when fewer than 12 bytes remain.
    while (position + 12 <= bytes.size() && !sawEnd) {
        const uint32_t length = ReadBE32(&bytes[position]);
        const std::string type(reinterpret_cast<const char*>(&bytes[position + 4]), 4);
        if (position + 12 + length > bytes.size()) {
            error = "chunk " + type + " runs past the end";
            return false;
        }
        const uint8_t* data = &bytes[position + 8];
        const uint32_t crc = ReadBE32(data + length);
        // The CRC covers the type and the data but not the length.
        if (crc32(crc32(0, &bytes[position + 4], 4), data, length) != crc) {
            error = "bad checksum in chunk " + type;
            return false;
        }
        // An IHDR of any other length is ignored like an unknown chunk, which then ends in
        // "missing IHDR or IEND".
        if (type == "IHDR" && length == 13) {
            image.width = static_cast<int>(ReadBE32(data));
            image.height = static_cast<int>(ReadBE32(data + 4));
            const int depth = data[8];
            const int colorType = data[9];
            // Colour types 2, 6 and 0 give 3, 4 and 1 channels; any other type gives 0 and is
            // refused below, as is any depth other than 8 or a nonzero interlace byte.
            image.channels = colorType == 2 ? 3 : colorType == 6 ? 4 : colorType == 0 ? 1 : 0;
            if (depth != 8 || image.channels == 0 || data[12] != 0) {
                error = "unsupported depth, colour type or interlacing";
                return false;
            }
            sawHeader = true;
        } else if (type == "IDAT") {
            // The IDAT pieces are joined in order into one zlib stream.
            compressed.insert(compressed.end(), data, data + length);
        } else if (type == "IEND") {
            sawEnd = true;
        }
        position += 12 + length;
    }
    if (!sawHeader || !sawEnd) {
        error = "missing IHDR or IEND";
        return false;
    }
    // The buffer has room for one byte more than a well-formed image needs; a stream larger than
    // the buffer fails uncompress, and any other wrong size fails Unfilter's size check.
    std::vector<uint8_t> raw((static_cast<size_t>(image.width) * image.channels + 1) * image.height + 1);
    uLongf rawSize = raw.size();
    if (uncompress(raw.data(), &rawSize, compressed.data(), compressed.size()) != Z_OK) {
        error = "image data does not inflate";
        return false;
    }
    // Shrinks the buffer to what was actually inflated, so a short stream fails the size check
    // instead of leaving zeros.
    raw.resize(rawSize);
    return Unfilter(raw, image, error);
}

bool DecodePngFile(const std::string& path, DecodedPng& image, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    // The extra parentheses keep this a variable definition rather than a function declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return DecodePng(bytes, image, error);
}

} // namespace Velto::Testing
