#pragma once

#include <cstdint>

namespace capturon {

// Packed 24-bit conversions of whole frames (rows without gaps). target is kFormatBgr24 or
// kFormatRgb24; other targets are refused by the callers.
void convertYuy2To24(const uint8_t* src, uint8_t* dst, int width, int height, int target);
void convertRgb24To24(const uint8_t* src, uint8_t* dst, int width, int height, int target);
void convertBgra32To24(const uint8_t* src, uint8_t* dst, int width, int height, int target);
// The conversion for a frame of library format `source`; false for a format without one.
bool convertTo24(int source, const uint8_t* src, uint8_t* dst, int width, int height, int target);

} // namespace capturon
