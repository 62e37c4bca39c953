#pragma once
// Pictures of what the window shows: the current framebuffer read back and
// written as a PNG file.

#include <cstdint>
#include <string>
#include <vector>

namespace engine::render {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows from the top, 4 bytes a pixel
  bool empty() const { return width <= 0 || height <= 0; }
};

// Reads the drawn (back) buffer of the current context, top row first.
Image ReadFramebuffer(int width, int height);
// Writes an RGBA image as PNG; false (and a logged error) when it cannot.
bool WritePng(const std::string& path, const Image& image);
// Reads a PNG (tests, tools); an empty image when unreadable.
Image ReadPng(const std::string& path);

}  // namespace engine::render
