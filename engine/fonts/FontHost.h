#pragma once

#include "engine/graphics/SharedImage.h"

#include <string>

namespace Kesto {

// What image fonts need of the application: shared glyph images and the wide error box.
// AppFontHost adapts the application base; tests use a fake.
class FontHost
{
public:
    virtual ~FontHost() = default;
    // The shared image of file (a path) and variant; *created tells whether this request loaded it.
    virtual SharedImageHandle GetSharedImage(const std::string& file, const std::string& variant,
                                             bool* created) = 0;
    virtual void ErrorBoxWide(const std::u16string& text) = 0;
};

} // namespace Kesto
