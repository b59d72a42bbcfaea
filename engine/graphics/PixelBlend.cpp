/*
 * Computes the blend lookup table once, on the first call, and returns the same pointer
 * afterwards.
 */
#include "engine/graphics/PixelBlend.h"

#include <array>
#include <memory>

namespace Kesto::PixelBlend {

const uint16_t* AlphaWeightTable()
{
    static const auto table = [] {
        auto t = std::make_unique<std::array<uint16_t, 65536>>();
        for (uint32_t sa = 0; sa < 256; ++sa) {
            for (uint32_t da = 0; da < 256; ++da) {
                const uint32_t alpha = da + ((255 - da) * sa) / 255;
                // Both inputs 0 would divide by zero; otherwise alpha >= sa keeps the weight
                // within 255. 128 over 128 gives alpha 191, weight 170.
                const uint32_t weight = alpha == 0 ? 0 : sa * 255 / alpha;
                (*t)[(sa << 8) | da] = uint16_t(alpha | (weight << 8));
            }
        }
        return t;
    }();
    return table->data();
}

} // namespace Kesto::PixelBlend
