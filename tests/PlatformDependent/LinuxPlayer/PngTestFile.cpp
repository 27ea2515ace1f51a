/*
 * Saves and loads 8-bit RGBA images through libpng for the tests. The writer takes pixels whose
 * bottom row comes first and writes them to the PNG top row first. The reader widens RGB to RGBA
 * and refuses any other colour type or bit depth. Both functions register a setjmp point, so an
 * error inside libpng returns false after the libpng structs are destroyed, and FilePtr closes the
 * file on every return path.
 */
#include "PngTestFile.h"

#include <csetjmp>
#include <cstdio>
#include <memory>

#include <png.h>

namespace Velto::Testing {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

bool WritePngFromReadBack(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels)
{
    FilePtr file(std::fopen(path.c_str(), "wb"));
    // The buffer must hold exactly four bytes per pixel: 40 x 30 needs 4800 bytes, and any other
    // size is refused before libpng is set up.
    if (file == nullptr || pixels.size() != static_cast<size_t>(width) * height * 4)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // setjmp returns zero when first called; if a later libpng call fails, control comes back here
    // with a nonzero value and this cleanup runs.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Row r starts at byte r * width * 4, so walking from height - 1 down to 0 turns the
    // bottom-first buffer into top-first PNG rows.
    for (int row = height - 1; row >= 0; --row)
        png_write_row(png, pixels.data() + static_cast<size_t>(row) * width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool ReadPng(const std::string& path, PngImage& image)
{
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (file == nullptr)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    if (png_get_bit_depth(png, info) != 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const int colorType = png_get_color_type(png, info);
    // Each RGB pixel gets an alpha byte of 0xFF after its three colour bytes, so every row read
    // below is width * 4 bytes long.
    if (colorType == PNG_COLOR_TYPE_RGB)
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    else if (colorType != PNG_COLOR_TYPE_RGBA) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Needed so the alpha filler is applied before the row size and image size are read back.
    png_read_update_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.pixels.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
    for (int row = 0; row < image.height; ++row)
        png_read_row(png, image.pixels.data() + static_cast<size_t>(row) * image.width * 4, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace Velto::Testing
