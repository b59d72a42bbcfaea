#pragma once
// How the developer tools write a picture file: the path, the size and width x height ARGB
// words, row after row. The application hands in the PNG and JPEG writers of the image library;
// tests hand in recorders.
#include <cstdint>
#include <functional>
#include <string>

namespace Kesto {

using DiagImageWriter =
    std::function<bool(const std::string& path, int width, int height, const uint32_t* argb)>;

} // namespace Kesto
