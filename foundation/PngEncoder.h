#pragma once

#include <cstddef>
#include <string>

// The PNG file image of width x height RGB pixels (three bytes each, rows top down); empty when
// the size is not positive or the data too short.
std::string encodePng(int width, int height, const unsigned char* rgb, size_t size);

// The same for straight (not premultiplied) RGBA pixels, four bytes each: colour type 6.
std::string encodePngRgba(int width, int height, const unsigned char* rgba, size_t size);

// Appends one chunk: length, type (four characters), data, and the CRC over type and data.
void appendPngChunk(std::string& out, const char* type, const std::string& data);
