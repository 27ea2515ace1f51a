#pragma once
#include <array>
#include <cstdint>
#include <vector>

// Small GL helpers for the surface tests, for either API of the current
// context (the ES 1.1 and ES 2.0 code live in their own files).
namespace Velto::Testing {

using Rgba = std::array<uint8_t, 4>;

void ClearFrame(const Rgba& color, int width, int height);
// Draws a triangle over the centre of the viewport twice: first in `nearColor`
// at depth -0.5, then in `farColor` at depth 0.5 with depth testing on. With a
// depth buffer the near colour stays; without one the far colour wins.
void DrawDepthTestedTriangles(int api, const Rgba& nearColor, const Rgba& farColor);
// RGBA pixels of the bound framebuffer, bottom row first.
std::vector<uint8_t> ReadPixels(int width, int height);
Rgba PixelAt(const std::vector<uint8_t>& pixels, int width, int x, int y);
// Completeness of the bound framebuffer (GL_FRAMEBUFFER_COMPLETE when usable).
uint32_t FramebufferStatus(int api);
// Pixel size of a renderbuffer.
std::array<int, 2> RenderbufferSize(int api, uint32_t renderbuffer);
uint32_t BoundFramebuffer();
uint32_t BoundReadFramebuffer();   // needs an ES 3 context

// Per-API halves.
void DrawDepthTestedTrianglesES1(const Rgba& nearColor, const Rgba& farColor);
void DrawDepthTestedTrianglesES2(const Rgba& nearColor, const Rgba& farColor);
uint32_t FramebufferStatusES1();
uint32_t FramebufferStatusES2();
std::array<int, 2> RenderbufferSizeES1(uint32_t renderbuffer);
std::array<int, 2> RenderbufferSizeES2(uint32_t renderbuffer);

} // namespace Velto::Testing
