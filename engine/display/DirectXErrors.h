#pragma once
// Names of the DirectDraw, Direct3D and DirectSound result codes, for error texts.
#include <cstdint>
#include <string>

namespace Kesto {

// The symbolic name of a result ("DDERR_SURFACELOST"); a value without a name gives its
// lower-case hexadecimal digits ("88760001", "0").
std::string DirectXErrorName(int32_t result);

} // namespace Kesto
