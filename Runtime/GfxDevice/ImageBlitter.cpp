// Format conversion and stretching of image rows: every row goes through an
// RGBA byte row (unpack, sample, pack), which keeps one routine per format
// instead of one per pair of formats.
#include "Runtime/GfxDevice/Image.h"

#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Velto {

namespace {

// The blitter's own pixel formats: RGB24 and RGB24Alt share one layout.
enum class BlitFormat { kNone, kAlpha8, kARGB4444, kRGB24, kRGBA32, kARGB32, kFloat, kRGB565 };

// Texture formats not listed map to kNone, which BlitSurface rejects without writing; RGB24 and
// RGB24Alt share one value, so blits between them copy bytes.
BlitFormat GetBlitPixelFormat(int format)
{
    switch (format) {
    case kTexFormatAlpha8:
        return BlitFormat::kAlpha8;
    case kTexFormatARGB4444:
        return BlitFormat::kARGB4444;
    case kTexFormatRGB24:
    case kTexFormatRGB24Alt:
        return BlitFormat::kRGB24;
    case kTexFormatRGBA32:
        return BlitFormat::kRGBA32;
    case kTexFormatARGB32:
        return BlitFormat::kARGB32;
    case kTexFormatARGBFloat:
        return BlitFormat::kFloat;
    case kTexFormatRGB565:
        return BlitFormat::kRGB565;
    default:
        return BlitFormat::kNone;
    }
}

// Reads the low byte first, one byte at a time, so neither host byte order nor alignment matters;
// WriteWord stores in the same order.
uint16_t ReadWord(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void WriteWord(uint8_t* p, unsigned value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

// Widens a channel of `bits` bits to 8 by repeating its top bits.
uint8_t Widen(unsigned value, int bits)
{
    // OR-ing the channel's own high bits into the freed low bits lets the widest value reach 255:
    // 4-bit 0xA gives 0xA0 | 0x0A = 0xAA, and 5-bit 31 gives 248 | 7 = 255.
    const unsigned shifted = value << (8 - bits);
    return static_cast<uint8_t>(shifted | (shifted >> bits));
}

// count pixels of a row into RGBA bytes; a missing channel reads 255.
void UnpackRow(BlitFormat format, const uint8_t* source, int count, uint8_t* rgba)
{
    // rgba moves four bytes per pixel while source is indexed by the format's pixel size; kFloat
    // and kNone leave the RGBA row as it was.
    for (int i = 0; i < count; ++i, rgba += 4) {
        switch (format) {
        case BlitFormat::kAlpha8:
            rgba[0] = rgba[1] = rgba[2] = 255;
            rgba[3] = source[i];
            break;
        case BlitFormat::kARGB4444: {
            // Alpha is the word's top nibble, then red, green and blue: 0xF80C unpacks to R 0x88,
            // G 0x00, B 0xCC, A 0xFF.
            const unsigned word = ReadWord(source + i * 2);
            rgba[0] = Widen((word >> 8) & 0xF, 4);
            rgba[1] = Widen((word >> 4) & 0xF, 4);
            rgba[2] = Widen(word & 0xF, 4);
            rgba[3] = Widen(word >> 12, 4);
            break;
        }
        case BlitFormat::kRGB24:
            std::memcpy(rgba, source + i * 3, 3);
            rgba[3] = 255;
            break;
        case BlitFormat::kRGBA32:
            std::memcpy(rgba, source + i * 4, 4);
            break;
        case BlitFormat::kARGB32:
            rgba[0] = source[i * 4 + 1];
            rgba[1] = source[i * 4 + 2];
            rgba[2] = source[i * 4 + 3];
            rgba[3] = source[i * 4];
            break;
        case BlitFormat::kRGB565: {
            // Red is the top five bits, green the middle six and blue the low five: 0xFC00 unpacks
            // to R 255, G 130, B 0.
            const unsigned word = ReadWord(source + i * 2);
            rgba[0] = Widen(word >> 11, 5);
            rgba[1] = Widen((word >> 5) & 0x3F, 6);
            rgba[2] = Widen(word & 0x1F, 5);
            rgba[3] = 255;
            break;
        }
        case BlitFormat::kFloat:
        case BlitFormat::kNone:
            break;
        }
    }
}

void PackRow(BlitFormat format, const uint8_t* rgba, int count, uint8_t* destination)
{
    // Packing drops each channel's low bits without rounding, so a round trip keeps only the top
    // bits: 0x7F packed to four bits unpacks as 0x77.
    for (int i = 0; i < count; ++i, rgba += 4) {
        switch (format) {
        case BlitFormat::kAlpha8:
            destination[i] = rgba[3];
            break;
        case BlitFormat::kARGB4444:
            WriteWord(destination + i * 2, ((rgba[3] >> 4) << 12) | ((rgba[0] >> 4) << 8) | ((rgba[1] >> 4) << 4) |
                                               (rgba[2] >> 4));
            break;
        case BlitFormat::kRGB24:
            std::memcpy(destination + i * 3, rgba, 3);
            break;
        case BlitFormat::kRGBA32:
            std::memcpy(destination + i * 4, rgba, 4);
            break;
        case BlitFormat::kARGB32:
            destination[i * 4] = rgba[3];
            destination[i * 4 + 1] = rgba[0];
            destination[i * 4 + 2] = rgba[1];
            destination[i * 4 + 3] = rgba[2];
            break;
        case BlitFormat::kRGB565:
            WriteWord(destination + i * 2, ((rgba[0] >> 3) << 11) | ((rgba[1] >> 2) << 5) | (rgba[2] >> 3));
            break;
        case BlitFormat::kFloat:
        case BlitFormat::kNone:
            break;
        }
    }
}

// 16.16 fixed-point walk over the source for one axis.
struct Stepping {
    // Position of the first sample in 1/65536 source pixels: the pixel is position >> 16 and the
    // blend weight is the low 16 bits.
    int64_t start = 0;
    int64_t step = 0;
};

Stepping NearestStepping(int sourceSize, int destinationSize)
{
    Stepping s;
    // Samples each destination pixel at its centre: 4 source pixels to 2 gives step 0x20000 and
    // start 0x10000, picking pixels 1 and 3; BlitSurface keeps destinationSize above zero.
    s.step = (static_cast<int64_t>(sourceSize) << 16) / destinationSize;
    s.start = s.step / 2;
    return s;
}

Stepping BilinearStepping(int sourceSize, int destinationSize)
{
    Stepping s;
    // When shrinking, start sits half a source pixel back so the weights centre on pixels: 4 to 2
    // gives step 2.0 and start 0.5, so each output evenly blends pixels 0 and 1, then 2 and 3.
    if (destinationSize < sourceSize) {
        s.step = static_cast<int64_t>(sourceSize) * 65536 / destinationSize;
        s.start = s.step / 2 - 0x8000;
    } else {
        // When growing or keeping the size, the end pixels land exactly on the source's end
        // pixels: 2 to 5 gives step 0.25 and positions 0 to 1.0; the max keeps a one-pixel
        // destination from dividing by zero.
        s.step = (static_cast<int64_t>(sourceSize) * 65536 - 65536) / std::max(destinationSize - 1, 1);
        s.start = 0;
    }
    return s;
}

int Lerp(int a, int b, int fraction16)
{
    // fraction16 is b's weight in 1/65536 and the product is 64-bit, so the result stays between a
    // and b: 0, 255 and 0x8000 give 127.
    return a + static_cast<int>((static_cast<int64_t>(b - a) * fraction16) >> 16);
}

// One destination row sampled from one RGBA source row.
void SampleRow(const uint8_t* source, int sourceWidth, uint8_t* destination, int destinationWidth, bool bilinear,
               const Stepping& s)
{
    for (int x = 0; x < destinationWidth; ++x) {
        const int64_t position = s.start + x * s.step;
        const int index = std::clamp(static_cast<int>(position >> 16), 0, sourceWidth - 1);
        const uint8_t* a = source + index * 4;
        if (!bilinear) {
            std::memcpy(destination + x * 4, a, 4);
            continue;
        }
        // The neighbour is clamped to the last pixel, so the last column blends with itself.
        const uint8_t* b = source + std::min(index + 1, sourceWidth - 1) * 4;
        const int fraction = static_cast<int>(position & 0xFFFF);
        for (int c = 0; c < 4; ++c)
            destination[x * 4 + c] = static_cast<uint8_t>(Lerp(a[c], b[c], fraction));
    }
}

void CopyRows(const ImageReference& destination, const ImageReference& source)
{
    // Copies only the overlapping top-left area and leaves the rest; BlitSurface calls this only
    // with one blit format on both sides, so the source row size fits both.
    const int width = std::min(destination.GetWidth(), source.GetWidth());
    const int height = std::min(destination.GetHeight(), source.GetHeight());
    const size_t bytes = static_cast<size_t>(GetRowBytes(width, source.GetFormat()));
    for (int y = 0; y < height; ++y)
        std::memcpy(destination.GetRowPtr(y), source.GetRowPtr(y), bytes);
}

void ConvertRows(const ImageReference& destination, BlitFormat to, const ImageReference& source, BlitFormat from)
{
    const int width = std::min(destination.GetWidth(), source.GetWidth());
    const int height = std::min(destination.GetHeight(), source.GetHeight());
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        UnpackRow(from, source.GetRowPtr(y), width, rgba.data());
        PackRow(to, rgba.data(), width, destination.GetRowPtr(y));
    }
}

void StretchRows(const ImageReference& destination, BlitFormat to, const ImageReference& source, BlitFormat from,
                 bool bilinear)
{
    const int sourceWidth = source.GetWidth();
    const int sourceHeight = source.GetHeight();
    const int width = destination.GetWidth();
    const Stepping horizontal = bilinear ? BilinearStepping(sourceWidth, width) : NearestStepping(sourceWidth, width);
    const Stepping vertical = bilinear ? BilinearStepping(sourceHeight, destination.GetHeight())
                                       : NearestStepping(sourceHeight, destination.GetHeight());
    // sourceRow holds one unpacked source row; lower takes the sampled row and, when bilinear, is
    // blended in place with upper.
    std::vector<uint8_t> sourceRow(static_cast<size_t>(sourceWidth) * 4);
    std::vector<uint8_t> upper(static_cast<size_t>(width) * 4);
    std::vector<uint8_t> lower(static_cast<size_t>(width) * 4);
    for (int y = 0; y < destination.GetHeight(); ++y) {
        const int64_t position = vertical.start + y * vertical.step;
        const int row = std::clamp(static_cast<int>(position >> 16), 0, sourceHeight - 1);
        UnpackRow(from, source.GetRowPtr(row), sourceWidth, sourceRow.data());
        SampleRow(sourceRow.data(), sourceWidth, lower.data(), width, bilinear, horizontal);
        if (bilinear) {
            // The next row is clamped at the bottom; because sourceRow is reused, this row must
            // already be sampled into lower before this unpack overwrites it.
            const int next = std::min(row + 1, sourceHeight - 1);
            UnpackRow(from, source.GetRowPtr(next), sourceWidth, sourceRow.data());
            SampleRow(sourceRow.data(), sourceWidth, upper.data(), width, bilinear, horizontal);
            const int fraction = static_cast<int>(position & 0xFFFF);
            for (size_t i = 0; i < lower.size(); ++i)
                lower[i] = static_cast<uint8_t>(Lerp(lower[i], upper[i], fraction));
        }
        PackRow(to, lower.data(), width, destination.GetRowPtr(y));
    }
}

} // namespace

void BlitSurface(const ImageReference& destination, const ImageReference& source, int mode)
{
    // Missing data or a zero or negative side on either image means nothing is written, which also
    // keeps the stepping divisions from dividing by zero.
    if (destination.GetImageData() == nullptr || source.GetImageData() == nullptr || destination.GetWidth() <= 0 ||
        destination.GetHeight() <= 0 || source.GetWidth() <= 0 || source.GetHeight() <= 0)
        return;
    const BlitFormat to = GetBlitPixelFormat(destination.GetFormat());
    const BlitFormat from = GetBlitPixelFormat(source.GetFormat());
    if (to == BlitFormat::kNone || from == BlitFormat::kNone)
        return;
    const bool convert = to != from;
    const bool resize =
        destination.GetWidth() != source.GetWidth() || destination.GetHeight() != source.GetHeight();
    const bool stretch = resize && (mode == kImageBlitStretch || mode == kImageBlitBilinearScale);
    // Bilinear applies only without conversion, otherwise a stretch samples the nearest pixel;
    // when sizes differ under any other mode, just the overlap is copied or converted.
    const bool bilinear = stretch && mode == kImageBlitBilinearScale && !convert;
    // Same format and no stretch is a byte copy, which lets equal-sized float images through
    // before the float check.
    if (!stretch && !convert) {
        CopyRows(destination, source);
        return;
    }
    if (to == BlitFormat::kFloat || from == BlitFormat::kFloat) {
        VELTO_ERROR("Float blitting is not supported in the standalone player");
        return;
    }
    if (stretch)
        StretchRows(destination, to, source, from, bilinear);
    else
        ConvertRows(destination, to, source, from);
}

} // namespace Velto
