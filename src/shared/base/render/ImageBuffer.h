// Image buffers of the map windows and the four drawing functions on them: a filled rectangle,
// a line in a colour, a lightened line and a line copied from another image.
#pragma once

#include <cstdint>
#include <span>

// width x height 16-bit pixels, row by row. Every function below clips to the image (and to
// the pixels there are), so points from server data never write outside it.
struct ImageBuffer {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::span<std::uint16_t> pixels;
};

// Coordinates are inclusive. x1 and y1 are first rounded down to even numbers; rows y1..y2
// then get (x2 - x1 + 1) / 2 pixel pairs from x1. Nothing when y2 < y1.
void FillImageRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint16_t colour,
                   ImageBuffer& image);
void DrawImageLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint16_t colour,
                   ImageBuffer& image);
// Each pixel along the line is averaged with white (the display's halving mask and half white).
void DrawImageLineBlend(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                        ImageBuffer& image);
// Copies the pixels along the line from src to dst (src is read with dst's width).
void CopyImageLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, ImageBuffer& dst,
                   const ImageBuffer& src);
