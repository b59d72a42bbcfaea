#pragma once

// Reading helpers shared by the list, scroll bar, bar, slider, check box and animation controls:
// hexadecimal colours, the texture library to load from, and the name a control is reported
// under when its element is refused.

#include "engine/core/ColorRgba.h"
#include "game/shell/XmlHelpers.h"

#include <string>

class TextureLibrary;
struct KtUiServices;

namespace KtControlXml {

// A colour written as hexadecimal 0xAARRGGBB ("ff4a2214", "0xff4a2214"; six digits give alpha 0).
// False, leaving the colour unchanged, when the attribute is absent.
bool ReadHexColor(XmlNode element, const char* name, Kesto::ColorRgba& color);

// The services' texture library, or an empty one (every id unknown) when there is none.
TextureLibrary& Textures(const KtUiServices& services);

// The element's "name" for a log line ("" when it has none).
std::string NameOf(XmlNode element);

} // namespace KtControlXml
