/*
 * Copies the back buffer into an RGBA image held top row first, and moves such images to and from
 * PNG files. ReadFramebuffer makes the Image that WritePng expects, and ReadPng gives back the
 * same layout, so a picture can go out and return unchanged. Failure shows as an empty Image or as
 * false.
 */
#include "engine/render/Screenshot.h"

#include <filesystem>

#include "engine/Log.h"
#include "engine/Text.h"
#include "engine/render/GL.h"

// The image coders are compiled into this file only, kept private to it.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine::render {

Image ReadFramebuffer(int width, int height) {
  Image image;
  if (width <= 0 || height <= 0) return image;
  image.width = width;
  image.height = height;
  // Widening to size_t before multiplying keeps a large picture from overflowing int.
  std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  image.rgba.resize(bottomUp.size());
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    // OpenGL hands back the bottom row first, so rows are copied in reverse: with height 3, output
    // row 0 comes from input row 2.
    std::copy_n(bottomUp.data() + (height - 1 - y) * row, row, image.rgba.data() + y * row);
  }
  // The window has no use for alpha; a picture of it is opaque.
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

bool WritePng(const std::string& path, const Image& image) {
  if (image.empty() || image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) {
    Log::Error(Cat("Screenshot not written to ", path, ": no picture"));
    return false;
  }
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // An error here is left in ec; if the folder is still missing, the PNG write below fails and
  // logs it.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    Log::Error(Cat("Screenshot not written to ", path));
    return false;
  }
  return true;
}

Image ReadPng(const std::string& path) {
  Image image;
  int w = 0, h = 0, n = 0;
  // The last argument asks for 4 channels whatever the file holds; n receives the file's own
  // count, so the size below uses 4.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) return image;
  image.width = w;
  image.height = h;
  image.rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return image;
}

}  // namespace engine::render
