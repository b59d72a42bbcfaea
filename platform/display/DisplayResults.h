#pragma once
// Result codes of the display services. They keep the values the original DirectDraw calls
// returned, so error texts and tests name them the same way: negative values are failures.
#include <cstdint>

namespace Kesto::Platform {

using DDResult = int32_t;

constexpr DDResult MakeDDResult(uint32_t code)
{
    return static_cast<DDResult>(0x88760000u + code);
}

constexpr DDResult kDD_OK = 0;
constexpr DDResult kDDERR_INVALIDPARAMS = static_cast<DDResult>(0x80070057u);
constexpr DDResult kDDERR_OUTOFMEMORY = static_cast<DDResult>(0x8007000Eu);
constexpr DDResult kDDERR_UNSUPPORTED = static_cast<DDResult>(0x80004001u);
constexpr DDResult kDDERR_GENERIC = static_cast<DDResult>(0x80004005u);
constexpr DDResult kDDERR_NOTINITIALIZED = static_cast<DDResult>(0x800401F0u);
constexpr DDResult kDDERR_INVALIDMODE = MakeDDResult(120);
constexpr DDResult kDDERR_INVALIDOBJECT = MakeDDResult(130);
constexpr DDResult kDDERR_INVALIDPIXELFORMAT = MakeDDResult(145);
constexpr DDResult kDDERR_INVALIDRECT = MakeDDResult(150);
constexpr DDResult kDDERR_NOCOLORKEY = MakeDDResult(215);
constexpr DDResult kDDERR_NOEXCLUSIVEMODE = MakeDDResult(225);
constexpr DDResult kDDERR_OUTOFVIDEOMEMORY = MakeDDResult(380);
constexpr DDResult kDDERR_SURFACEBUSY = MakeDDResult(430);
constexpr DDResult kDDERR_SURFACELOST = MakeDDResult(450);
constexpr DDResult kDDERR_UNSUPPORTEDMODE = MakeDDResult(590);
constexpr DDResult kDDERR_NOTLOCKED = MakeDDResult(584);
constexpr DDResult kDDERR_VERTICALBLANKINPROGRESS = MakeDDResult(537);
constexpr DDResult kDDERR_NODIRECTDRAWHW = MakeDDResult(563);

constexpr bool Failed(DDResult result)
{
    return result < 0;
}

} // namespace Kesto::Platform
