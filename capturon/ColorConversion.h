#pragma once

#include <cstdint>

namespace capturon {

// Packed 24-bit conversions of whole frames (rows without gaps). target is 27 (blue, green,
// red) or 29 (red, green, blue); other targets are refused by the callers.
void convertYuy2To24(const uint8_t* src, uint8_t* dst, int width, int height, int target);
void convertRgb24To24(const uint8_t* src, uint8_t* dst, int width, int height, int target);
void convertBgra32To24(const uint8_t* src, uint8_t* dst, int width, int height, int target);

// Bilinear resize of a 3-byte-per-pixel frame; reads only inside the source.
void scaleBilinear24(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth,
                     int dstHeight);

} // namespace capturon
