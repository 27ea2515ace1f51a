#pragma once
#include <cstdint>

// Software decoding of device-compressed texture data into RGBA32 pixels
// (bytes R, G, B, A in memory order), for devices that cannot sample the
// format and for pixel reads. Pure functions; any thread.
namespace Velto {

// PVRTC (codes 30-33) and ETC1 (34); false, nothing written, for any other
// format.
// - PVRTC: width and height must be powers of two; exactly width x height
//   pixels are written, rows of width pixels (destinationRowLength unused).
// - ETC1: whole 4 x 4 blocks, ((width + 3) / 4) x ((height + 3) / 4) of them,
//   rows destinationRowLength pixels apart; the destination must hold
//   4 x ((width + 3) / 4) columns and 4 x ((height + 3) / 4) rows (false
//   otherwise).
bool DecompressNativeTextureFormat(int format, int width, int height, const uint8_t* source,
                                   int destinationRowLength, int destinationHeight, uint8_t* destination);

// DXT1 (as opaque RGB), DXT3 and DXT5 (codes 10-12), in whole blocks like
// ETC1 above; false, nothing written, for any other format.
bool DecompressS3TCTextureFormat(int format, int width, int height, const uint8_t* source,
                                 int destinationRowLength, int destinationHeight, uint8_t* destination);

// Whichever of the two decoders takes the format; false when neither does.
bool DecompressTextureFormat(int format, int width, int height, const uint8_t* source, int destinationRowLength,
                             int destinationHeight, uint8_t* destination);

// Block-row decoders (DXT, ETC1) need a destination of whole blocks; PVRTC
// writes exactly width x height pixels.
bool IsBlockDecodedTextureFormat(int format);

} // namespace Velto
