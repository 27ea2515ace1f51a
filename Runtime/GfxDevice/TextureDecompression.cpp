/*
 * Decodes ETC1, DXT1/3/5 and PVRTC 2 and 4 bpp data to 8-bit RGBA. The block formats share
 * DecodeBlockRows, which walks source blocks row-major and copies each decoded 4 x 4 tile into a
 * destination padded to whole blocks. PVRTC decodes pixel by pixel instead, mixing two colours
 * interpolated from the four nearest blocks by a per-pixel modulation weight. PVRTCImage wraps
 * block lookups and caches the last unpacked block, so a reference it returns lasts only until the
 * next lookup. The three decompress functions return false for formats they do not list and for
 * sizes they reject.
 */
#include "Runtime/GfxDevice/TextureDecompression.h"

#include "Runtime/GfxDevice/TextureFormat.h"

#include <algorithm>
#include <array>

namespace Velto {

namespace {

void WriteRGBAPixel(uint8_t* destination, int r, int g, int b, int a)
{
    destination[0] = static_cast<uint8_t>(r);
    destination[1] = static_cast<uint8_t>(g);
    destination[2] = static_cast<uint8_t>(b);
    destination[3] = static_cast<uint8_t>(a);
}

uint32_t ReadLittleEndian32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint32_t ReadBigEndian32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// Decodes whole 4 x 4 blocks of blockBytes each, row-major, through
// decodeBlock(block, rgba16): 16 pixels, rows of 4.
template <class DecodeBlock>
bool DecodeBlockRows(int width, int height, const uint8_t* source, int blockBytes, int destinationRowLength,
                     int destinationHeight, uint8_t* destination, DecodeBlock decodeBlock)
{
    // Sizes round up to whole blocks: width 5 gives 2 blocks, so each source row holds 2 blocks
    // and the destination needs a row length of at least 8 pixels.
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    // Checked before anything is read or written; the source length is not checked, so it must
    // hold blocksX x blocksY blocks.
    if (width <= 0 || height <= 0 || destinationRowLength < blocksX * 4 || destinationHeight < blocksY * 4)
        return false;
    std::array<uint8_t, 64> pixels;
    for (int by = 0; by < blocksY; ++by) {
        for (int bx = 0; bx < blocksX; ++bx) {
            decodeBlock(source + (static_cast<size_t>(by) * blocksX + bx) * blockBytes, pixels.data());
            for (int y = 0; y < 4; ++y) {
                // destinationRowLength counts pixels, times 4 for bytes; the padding pixels of a
                // partial block are written too.
                uint8_t* row = destination + (static_cast<size_t>(by * 4 + y) * destinationRowLength + bx * 4) * 4;
                std::copy_n(pixels.data() + y * 16, 16, row);
            }
        }
    }
    return true;
}

// ---- ETC1 ----

constexpr int kETC1Modifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};

// A 5-bit channel plus a signed 3-bit delta, widened by copying the top bits
// down. A sum outside 0..31 is invalid data; it is widened with the same
// shifts and kept to 8 bits, as the GL decoders do.
int ExpandDifferential(uint32_t base5, uint32_t delta3)
{
    // Sign-extends the 3 bits: 7 gives 3 - 4 = -1, 4 gives -4. Base 10 with delta 6 gives 8, then
    // 64 | 2 = 66.
    const int delta = static_cast<int>(delta3 & 3) - static_cast<int>(delta3 & 4);
    const int value = static_cast<int>(base5) + delta;
    return ((value * 8) | (value >> 2)) & 0xFF;
}

int Expand5(uint32_t value)
{
    // Copies the top bits down: 8 gives 64 | 2 = 66, 31 gives 255.
    return static_cast<int>((value << 3) | (value >> 2));
}

int Expand4(uint32_t value)
{
    // Repeats the nibble: 0xF gives 255, 0x8 gives 136.
    return static_cast<int>(value * 17);
}

void DecodeETC1Block(const uint8_t* block, uint8_t* pixels)
{
    const uint32_t high = ReadBigEndian32(block);
    const uint32_t low = ReadBigEndian32(block + 4);
    // Bit 1 of the first word selects differential colours, bit 0 splits the block into top and
    // bottom halves instead of left and right.
    const bool differential = (high & 2) != 0;
    const bool flip = (high & 1) != 0;
    int base[2][3];
    for (int channel = 0; channel < 3; ++channel) {
        const int shift = 24 - channel * 8;   // R bits 24-31, G 16-23, B 8-15
        if (differential) {
            // Differential: a 5-bit base with a 3-bit delta below it, the second sub-block's
            // colour being the first plus the delta.
            const uint32_t base5 = (high >> (shift + 3)) & 0x1F;
            base[0][channel] = Expand5(base5);
            base[1][channel] = ExpandDifferential(base5, (high >> shift) & 7);
        } else {
            // Individual: two independent 4-bit colours per channel.
            base[0][channel] = Expand4((high >> (shift + 4)) & 0xF);
            base[1][channel] = Expand4((high >> shift) & 0xF);
        }
    }
    // Table index of the first sub-block from bits 5-7, of the second from bits 2-4.
    const int tables[2] = {static_cast<int>((high >> 5) & 7), static_cast<int>((high >> 2) & 7)};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Pixel bits run column by column: the pixel at x 2, y 1 uses bit 9 for its low index
            // bit and bit 25 for its high one.
            const int bit = y + 4 * x;
            const int index = static_cast<int>((((low >> (16 + bit)) & 1) << 1) | ((low >> bit) & 1));
            const int sub = flip ? (y >= 2) : (x >= 2);
            const int magnitude = kETC1Modifiers[tables[sub]][index & 1];
            // Index bit 1 negates, so indices 2 and 3 subtract the magnitudes that 0 and 1 add.
            const int modifier = (index & 2) ? -magnitude : magnitude;
            // Each channel is clamped separately; alpha is 255 as ETC1 stores none.
            WriteRGBAPixel(pixels + (y * 4 + x) * 4, std::clamp(base[sub][0] + modifier, 0, 255),
                           std::clamp(base[sub][1] + modifier, 0, 255), std::clamp(base[sub][2] + modifier, 0, 255),
                           255);
        }
    }
}

// ---- S3TC ----

struct Colour565 {
    int r, g, b;
};

Colour565 Unpack565(uint32_t word)
{
    // Red sits in bits 11-15, green 5-10, blue 0-4, each widened by repeating its top bits: 0xF800
    // gives 255, 0, 0.
    return {static_cast<int>(((word >> 8) & 0xF8) | ((word >> 13) & 7)),
            static_cast<int>(((word >> 3) & 0xFC) | ((word >> 9) & 3)),
            static_cast<int>(((word << 3) & 0xF8) | ((word >> 2) & 7))};
}

// Part of the way from a to b with an 8-bit weight (255 x k / n for k of n
// steps: 85 and 170 for thirds), shifted down by 8 bits. With the rounded
// average of the three-colour mode this is the rounding of the GL decoder
// the tests compare with.
int Lerp8(int a, int b, int weight)
{
    // The shift floors a negative product: 0 towards 255 at weight 85 gives 21675 >> 8 = 84, and
    // 255 towards 0 gives 255 - 85 = 170.
    return a + (((b - a) * weight) >> 8);
}

// The colour half of every DXT block; DXT1 (threeColourAllowed) has the
// three-colour mode when colour 0 is not above colour 1, whose fourth entry is
// black (opaque: the format is uploaded as RGB).
void DecodeDXTColours(const uint8_t* block, bool threeColourAllowed, uint8_t* pixels)
{
    // Both endpoint words are little-endian.
    const uint32_t word0 = block[0] | (block[1] << 8);
    const uint32_t word1 = block[2] | (block[3] << 8);
    const uint32_t bits = ReadLittleEndian32(block + 4);
    const Colour565 c0 = Unpack565(word0);
    const Colour565 c1 = Unpack565(word1);
    // Compared as raw 16-bit words: equal endpoints take the three-colour path in DXT1, while DXT3
    // and DXT5 always use four colours.
    const bool fourColours = !threeColourAllowed || word0 > word1;
    Colour565 palette[4] = {c0, c1, {}, {0, 0, 0}};
    if (fourColours) {
        palette[2] = {Lerp8(c0.r, c1.r, 85), Lerp8(c0.g, c1.g, 85), Lerp8(c0.b, c1.b, 85)};
        palette[3] = {Lerp8(c0.r, c1.r, 170), Lerp8(c0.g, c1.g, 170), Lerp8(c0.b, c1.b, 170)};
    } else {
        // Rounded average: 0 and 255 give (0 + 255 + 1) / 2 = 128.
        palette[2] = {(c0.r + c1.r + 1) / 2, (c0.g + c1.g + 1) / 2, (c0.b + c1.b + 1) / 2};
    }
    for (int i = 0; i < 16; ++i) {
        // Two bits per pixel from bit 0 up, pixel i being y * 4 + x, the row order DecodeBlockRows
        // copies.
        const Colour565& c = palette[(bits >> (2 * i)) & 3];
        WriteRGBAPixel(pixels + i * 4, c.r, c.g, c.b, 255);
    }
}

void DecodeDXT1Block(const uint8_t* block, uint8_t* pixels)
{
    DecodeDXTColours(block, true, pixels);
}

void DecodeDXT3Block(const uint8_t* block, uint8_t* pixels)
{
    DecodeDXTColours(block + 8, false, pixels);
    for (int i = 0; i < 16; ++i) {
        // Alpha occupies the first 8 bytes, two pixels per byte with the even pixel in the low
        // nibble; nibble 0xA widens to 170.
        const int nibble = (block[i / 2] >> ((i & 1) * 4)) & 0xF;
        pixels[i * 4 + 3] = static_cast<uint8_t>(nibble * 17);
    }
}

void DecodeDXT5Block(const uint8_t* block, uint8_t* pixels)
{
    DecodeDXTColours(block + 8, false, pixels);
    const int a0 = block[0];
    const int a1 = block[1];
    // Bytes 2-7 gather into one 48-bit little-endian field of 3-bit codes, pixel i at bit 3i.
    uint64_t indices = 0;
    for (int i = 0; i < 6; ++i)
        indices |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) {
        const int code = static_cast<int>((indices >> (3 * i)) & 7);
        int alpha;
        // Codes 0 and 1 are the endpoints. With a0 above a1, codes 2-7 give weights 36, 72, 109,
        // 145, 182 and 218 of 255; otherwise codes 2-5 give 51, 102, 153 and 204, and codes 6 and
        // 7 give 0 and 255.
        if (code == 0)
            alpha = a0;
        else if (code == 1)
            alpha = a1;
        else if (a0 > a1)
            alpha = Lerp8(a0, a1, 255 * (code - 1) / 7);
        else if (code < 6)
            alpha = Lerp8(a0, a1, 255 * (code - 1) / 5);
        else
            alpha = code == 6 ? 0 : 255;
        pixels[i * 4 + 3] = static_cast<uint8_t>(alpha);
    }
}

// ---- PVRTC ----

// Block index of block (x, y) in a grid of width x height blocks: the low bits
// of x and y interleaved (y lower), the rest of the longer side above them.
uint32_t PVRTCTwiddleIndex(uint32_t width, uint32_t height, uint32_t x, uint32_t y)
{
    // Grid 4 x 2 blocks, block x 3, y 1: one interleaved bit pair gives 3, the rest of x is 3 >> 1
    // = 1, and the index is 3 | 1 << 2 = 7.
    const uint32_t shorter = std::min(width, height);
    uint32_t rest = height < width ? x : y;
    uint32_t twiddled = 0;
    int shift = 0;
    for (uint32_t bit = 1; bit < shorter; bit <<= 1, ++shift) {
        if (y & bit)
            twiddled |= 1u << (2 * shift);
        if (x & bit)
            twiddled |= 2u << (2 * shift);
    }
    rest >>= shift;
    return twiddled | (rest << (2 * shift));
}

// One block's colours as 5-bit channels and a 4-bit alpha, and its data.
struct PVRTCBlock {
    int a[4];   // colour A: r, g, b, alpha
    int b[4];   // colour B
    // First 32-bit word of the block; how it is read depends on bpp and punchThrough.
    uint32_t modulation;
    // Bit 0 of the colour word, outside colour A's channels.
    bool punchThrough;
};

int Widen3To5(uint32_t v)
{
    // 7 gives 31, 4 gives 18.
    return static_cast<int>((v << 2) | (v >> 1));
}

int Widen4To5(uint32_t v)
{
    // 0xF gives 31, 0x8 gives 17.
    return static_cast<int>((v << 1) | (v >> 3));
}

PVRTCBlock PVRTCUnpackColours(const uint8_t* block)
{
    PVRTCBlock unpacked{};
    unpacked.modulation = ReadLittleEndian32(block);
    const uint32_t colours = ReadLittleEndian32(block + 4);
    unpacked.punchThrough = (colours & 1) != 0;
    const uint32_t a = colours & 0xFFFF;
    const uint32_t b = colours >> 16;
    // Bit 15 of each half picks 5-bit colour with alpha 15, or 4-bit colour with a 3-bit alpha.
    if (b & 0x8000) {
        unpacked.b[0] = static_cast<int>((b >> 10) & 0x1F);
        unpacked.b[1] = static_cast<int>((b >> 5) & 0x1F);
        unpacked.b[2] = static_cast<int>(b & 0x1F);
        unpacked.b[3] = 15;
    } else {
        unpacked.b[0] = Widen4To5((b >> 8) & 0xF);
        unpacked.b[1] = Widen4To5((b >> 4) & 0xF);
        unpacked.b[2] = Widen4To5(b & 0xF);
        // The 3-bit alpha doubles onto the 4-bit scale: 7 gives 14.
        unpacked.b[3] = static_cast<int>(((b >> 12) & 7) << 1);
    }
    if (a & 0x8000) {
        unpacked.a[0] = static_cast<int>((a >> 10) & 0x1F);
        unpacked.a[1] = static_cast<int>((a >> 5) & 0x1F);
        // Colour A's blue has one bit fewer than B's, starting at bit 1.
        unpacked.a[2] = Widen4To5((a >> 1) & 0xF);
        unpacked.a[3] = 15;
    } else {
        unpacked.a[0] = Widen4To5((a >> 8) & 0xF);
        unpacked.a[1] = Widen4To5((a >> 4) & 0xF);
        unpacked.a[2] = Widen3To5((a >> 1) & 7);
        unpacked.a[3] = static_cast<int>(((a >> 12) & 7) << 1);
    }
    return unpacked;
}

// The image's block grid and block data. The grid is at least 2 x 2 blocks,
// and interpolation wraps over the grid's whole pixel size.
class PVRTCImage {
public:
    // A grid smaller than 2 x 2 is raised: a 4-pixel-wide 2 bpp image has 4 / 8 = 0 columns, made
    // 2, so PixelWidth is 16.
    PVRTCImage(const uint8_t* data, int width, int height, bool twoBpp)
        : m_Data(data)
        , m_BlockWidth(twoBpp ? 8 : 4)
        , m_BlocksX(std::max(width / m_BlockWidth, 2))
        , m_BlocksY(std::max(height / 4, 2))
    {
    }

    int BlockWidth() const { return m_BlockWidth; }
    int PixelWidth() const { return m_BlocksX * m_BlockWidth; }
    int PixelHeight() const { return m_BlocksY * 4; }

    const PVRTCBlock& Block(int x, int y)
    {
        // Positive modulo, so -1 wraps: with 4 columns, x -1 becomes 3.
        x = (x % m_BlocksX + m_BlocksX) % m_BlocksX;
        y = (y % m_BlocksY + m_BlocksY) % m_BlocksY;
        const uint32_t index = PVRTCTwiddleIndex(m_BlocksX, m_BlocksY, x, y);
        // The returned reference is m_Cached, which the next lookup of a different block
        // overwrites; callers needing several blocks at once copy them.
        if (index != m_CachedIndex) {
            m_Cached = PVRTCUnpackColours(m_Data + static_cast<size_t>(index) * 8);
            m_CachedIndex = index;
        }
        return m_Cached;
    }

    // The 2-bit stored value of a pixel of the 2 bpp checkerboard (or the
    // 1-bit value doubled), at image pixel coordinates.
    int StoredValue2bpp(int x, int y)
    {
        x = (x % PixelWidth() + PixelWidth()) % PixelWidth();
        y = (y % PixelHeight() + PixelHeight()) % PixelHeight();
        const PVRTCBlock& block = Block(x / 8, y / 4);
        const int px = x & 7;
        const int py = y & 3;
        uint32_t bits = block.modulation;
        // One bit per pixel over the 8 x 4 block, bit py * 8 + px: set gives 3, clear gives 0.
        if (!block.punchThrough)
            return ((bits >> (py * 8 + px)) & 1) ? 3 : 0;
        // With bit 0 set, bit 20 takes the value of bit 21; bit 0 then takes the value of bit 1.
        if (bits & 1)
            bits = (bits & ~(1u << 20)) | (((bits >> 21) & 1) << 20);
        bits = (bits & ~1u) | ((bits >> 1) & 1);
        // Reads the 2-bit pair covering the pixel: px 5, py 1 reads bits 12-13.
        return static_cast<int>((bits >> ((py * 8 + px) / 2 * 2)) & 3);
    }

private:
    const uint8_t* m_Data;
    int m_BlockWidth;
    int m_BlocksX;
    int m_BlocksY;
    // ~0u marks that no block has been unpacked yet.
    uint32_t m_CachedIndex = ~0u;
    PVRTCBlock m_Cached{};
};

// Weights of colour B in eighths for the four 2-bit modulation values.
constexpr int kModulationWeights[4] = {0, 3, 5, 8};

// Weight of colour B in eighths for pixel (x, y); sets transparent for a
// punch-through pixel.
int PVRTCModulation4bpp(const PVRTCBlock& block, int x, int y, bool& transparent)
{
    // Two bits per pixel at 2 * (y * 4 + x) within the block: x 1, y 2 reads bits 18-19.
    const int value = static_cast<int>((block.modulation >> (2 * ((y & 3) * 4 + (x & 3)))) & 3);
    if (!block.punchThrough)
        return kModulationWeights[value];
    // Value 2 weighs half of each colour and has its alpha set to 0 by DecodePVRTC.
    transparent = value == 2;
    constexpr int kPunchThroughWeights[4] = {0, 4, 4, 8};
    return kPunchThroughWeights[value];
}

int PVRTCModulation2bpp(PVRTCImage& image, int x, int y)
{
    // Copied, because StoredValue2bpp calls Block again and could overwrite the cached block.
    const PVRTCBlock block = image.Block(x / 8, y / 4);
    // A pixel's own value is used for every pixel of a non-punch-through block and for
    // punch-through pixels where x + y is even.
    if (!block.punchThrough || ((x ^ y) & 1) == 0)
        return kModulationWeights[image.StoredValue2bpp(x, y)];
    const uint32_t bits = block.modulation;
    // Bits 0 and 20 pick which neighbours fill the pixel.
    const int mode = (bits & 1) == 0 ? 1 : ((bits >> 20) & 1) ? 3 : 2;   // 1 both, 2 horizontal, 3 vertical
    // Neighbours may lie in other blocks and wrap at the image edges inside StoredValue2bpp.
    const int left = kModulationWeights[image.StoredValue2bpp(x - 1, y)];
    const int right = kModulationWeights[image.StoredValue2bpp(x + 1, y)];
    const int below = kModulationWeights[image.StoredValue2bpp(x, y - 1)];
    const int above = kModulationWeights[image.StoredValue2bpp(x, y + 1)];
    if (mode == 1)
        return (left + right + below + above + 2) / 4;
    if (mode == 2)
        return (left + right + 1) / 2;
    return (below + above + 1) / 2;
}

// Bilinear colours A and B at a pixel from the four blocks around it, widened
// to 8 bits: a weight sum of 16 (4 bpp) or 32 (2 bpp).
void PVRTCInterpolateColours(PVRTCImage& image, int x, int y, int outA[4], int outB[4])
{
    const int blockWidth = image.BlockWidth();
    const int half = blockWidth / 2;
    // Shifting by half a block width and 2 rows makes the block centres the interpolation points;
    // the mask needs power-of-two pixel sizes, which DecodePVRTC's check and the 2-block minimum
    // give. With 4 bpp, x 0 wraps to PixelWidth - 2, in the last block column.
    const int wrappedX = (x - half) & (image.PixelWidth() - 1);
    const int wrappedY = (y - 2) & (image.PixelHeight() - 1);
    const int bx = wrappedX / blockWidth;
    const int by = wrappedY / 4;
    const int u = wrappedX & (blockWidth - 1);
    const int v = wrappedY & 3;
    // Each copy is taken before the next lookup can overwrite the cache.
    const PVRTCBlock p = image.Block(bx, by);
    const PVRTCBlock q = image.Block(bx + 1, by);
    const PVRTCBlock r = image.Block(bx, by + 1);
    const PVRTCBlock s = image.Block(bx + 1, by + 1);
    const bool twoBpp = blockWidth == 8;
    for (int c = 0; c < 4; ++c) {
        // The weights sum to blockWidth * 4: 16 at 4 bpp, 32 at 2 bpp.
        const int sumA = (p.a[c] * (blockWidth - u) + q.a[c] * u) * (4 - v) + (r.a[c] * (blockWidth - u) + s.a[c] * u) * v;
        const int sumB = (p.b[c] * (blockWidth - u) + q.b[c] * u) * (4 - v) + (r.b[c] * (blockWidth - u) + s.b[c] * u) * v;
        if (c < 3) {
            // Widens colour to 8 bits: with every 5-bit value 31, 4 bpp gives sum 496 and 7 + 248
            // = 255, and 2 bpp gives 992 and 7 + 248 = 255.
            outA[c] = twoBpp ? (sumA >> 7) + (sumA >> 2) : (sumA >> 6) + (sumA >> 1);
            outB[c] = twoBpp ? (sumB >> 7) + (sumB >> 2) : (sumB >> 6) + (sumB >> 1);
        } else {
            // Alpha with every value 15: 4 bpp gives 240 and 15 + 240 = 255, 2 bpp gives 480 and
            // 15 + 240 = 255.
            outA[c] = twoBpp ? (sumA >> 5) + (sumA >> 1) : (sumA >> 4) + sumA;
            outB[c] = twoBpp ? (sumB >> 5) + (sumB >> 1) : (sumB >> 4) + sumB;
        }
    }
}

bool DecodePVRTC(const uint8_t* source, int width, int height, bool twoBpp, uint8_t* destination)
{
    // Power-of-two sizes keep the interpolation mask valid. Rows are written width pixels apart,
    // without the destination row length and height.
    if (width <= 0 || height <= 0 || (width & (width - 1)) != 0 || (height & (height - 1)) != 0)
        return false;
    PVRTCImage image(source, width, height, twoBpp);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int a[4];
            int b[4];
            PVRTCInterpolateColours(image, x, y, a, b);
            bool transparent = false;
            // The 4 bpp path passes Block's reference straight on, since PVRTCModulation4bpp makes
            // no other lookup.
            const int weight = twoBpp ? PVRTCModulation2bpp(image, x, y)
                                      : PVRTCModulation4bpp(image.Block(x / 4, y / 4), x, y, transparent);
            int out[4];
            for (int c = 0; c < 4; ++c)
                out[c] = (a[c] * 8 + weight * (b[c] - a[c])) >> 3;
            WriteRGBAPixel(destination + (static_cast<size_t>(y) * width + x) * 4, out[0], out[1], out[2],
                           transparent ? 0 : out[3]);
        }
    }
    return true;
}

} // namespace

bool DecompressNativeTextureFormat(int format, int width, int height, const uint8_t* source,
                                   int destinationRowLength, int destinationHeight, uint8_t* destination)
{
    switch (format) {
    // The RGB and RGBA variants decode the same way, taking alpha from the colour words.
    case kTexFormatPVRTCRGB2:
    case kTexFormatPVRTCRGBA2:
        return DecodePVRTC(source, width, height, true, destination);
    case kTexFormatPVRTCRGB4:
    case kTexFormatPVRTCRGBA4:
        return DecodePVRTC(source, width, height, false, destination);
    case kTexFormatETC1RGB:
        // ETC1 blocks are 8 bytes.
        return DecodeBlockRows(width, height, source, 8, destinationRowLength, destinationHeight, destination,
                               &DecodeETC1Block);
    default:
        return false;
    }
}

bool DecompressS3TCTextureFormat(int format, int width, int height, const uint8_t* source,
                                 int destinationRowLength, int destinationHeight, uint8_t* destination)
{
    switch (format) {
    case kTexFormatDXT1:
        // DXT1 blocks are 8 bytes of colour.
        return DecodeBlockRows(width, height, source, 8, destinationRowLength, destinationHeight, destination,
                               &DecodeDXT1Block);
    case kTexFormatDXT3:
        // DXT3 and DXT5 blocks are 16 bytes, alpha first.
        return DecodeBlockRows(width, height, source, 16, destinationRowLength, destinationHeight, destination,
                               &DecodeDXT3Block);
    case kTexFormatDXT5:
        return DecodeBlockRows(width, height, source, 16, destinationRowLength, destinationHeight, destination,
                               &DecodeDXT5Block);
    default:
        return false;
    }
}

bool DecompressTextureFormat(int format, int width, int height, const uint8_t* source, int destinationRowLength,
                             int destinationHeight, uint8_t* destination)
{
    // The S3TC decoder runs only when the native one returns false, which also happens when a
    // native decode rejects the size; its switch then returns false for any format it does not
    // list.
    return DecompressNativeTextureFormat(format, width, height, source, destinationRowLength, destinationHeight,
                                         destination) ||
           DecompressS3TCTextureFormat(format, width, height, source, destinationRowLength, destinationHeight,
                                       destination);
}

bool IsBlockDecodedTextureFormat(int format)
{
    // Excludes the PVRTC formats, which DecompressNativeTextureFormat decodes outside
    // DecodeBlockRows; the range test accepts every code from DXT1 to DXT5.
    return format == kTexFormatETC1RGB || (format >= kTexFormatDXT1 && format <= kTexFormatDXT5);
}

} // namespace Velto
