/*
 * Holds uncompressed RGBA32 or RGB24 pixel buffers and turns them into PNG with libpng. Encoding
 * streams rows into a byte vector through a write callback, reversing the stored bottom-first row
 * order. WriteImageAsPNG then hands those bytes to the file layer.
 */
#include "Runtime/Graphics/Image.h"

#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/File.h"

#include <csetjmp>

#include <png.h>

namespace Velto {

Image::Image(int width, int height, int format)
{
    // A negative size or unknown format keeps the zero-sized, format-0 defaults, so later calls
    // see an empty buffer.
    if (width < 0 || height < 0 || BytesPerPixel(format) == 0)
        return;
    m_Width = width;
    m_Height = height;
    m_Format = format;
    // The byte count is width x height x bytes per pixel, in size_t: a 4 x 2 RGB24 image holds 24
    // bytes.
    m_Pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * BytesPerPixel(format), 0);
}

int Image::BytesPerPixel(int format)
{
    switch (format) {
    case kTexFormatRGBA32:
        return 4;
    case kTexFormatRGB24:
        return 3;
    default:
        return 0;
    }
}

bool Image::ConvertToFormat(int format)
{
    if (format == m_Format)
        return true;
    const int from = BytesPerPixel(m_Format);
    const int to = BytesPerPixel(format);
    if (from == 0 || to == 0)
        return false;
    const size_t pixels = static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height);
    // Filled with 255, so going from RGB24 to RGBA32 each fourth byte becomes opaque alpha; going
    // the other way only the first three channels of each pixel survive.
    std::vector<uint8_t> converted(pixels * to, 255);
    for (size_t i = 0; i < pixels; ++i) {
        for (int channel = 0; channel < 3; ++channel)
            converted[i * to + channel] = m_Pixels[i * from + channel];
    }
    m_Pixels.swap(converted);
    m_Format = format;
    return true;
}

namespace {

void AppendPNGBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

void FlushNothing(png_structp)
{
}

// Runs libpng; its errors come back through longjmp, so this frame owns
// nothing that needs a destructor.
bool EncodeRows(const Image& image, std::vector<uint8_t>& outBytes, int colorType)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng jumps back here on a write error, so both structs are freed on that path too.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &outBytes, &AppendPNGBytes, &FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.GetWidth()), static_cast<png_uint_32>(image.GetHeight()),
                 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t rowBytes = static_cast<size_t>(image.GetRowBytes());
    // Stored rows run bottom first, so starting at the last stored row gives PNG its top row
    // first.
    for (int row = image.GetHeight() - 1; row >= 0; --row)
        png_write_row(png, const_cast<png_bytep>(image.GetData() + static_cast<size_t>(row) * rowBytes));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool EncodeImageAsPNG(const Image& image, std::vector<uint8_t>& outBytes)
{
    outBytes.clear();
    if (image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return false;
    // The constructor leaves any other format empty, and empty images return above, so the RGBA
    // branch covers RGBA32.
    const int colorType = image.GetFormat() == kTexFormatRGB24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
    return EncodeRows(image, outBytes, colorType);
}

bool WriteImageAsPNG(const Image& image, const std::string& path)
{
    std::vector<uint8_t> bytes;
    return EncodeImageAsPNG(image, bytes) && WriteBytesToFile(bytes.data(), bytes.size(), path);
}

} // namespace Velto
