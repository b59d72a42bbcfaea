#pragma once

#include "engine/core/ColorRgba.h"
#include "engine/core/Rect.h"

#include <string>

namespace Kesto {

class Graphics;

// The one interface for measuring and drawing text. System fonts and image fonts implement
// it; the graphics context forwards its string drawing to the current font.
class Font
{
public:
    Font() = default;
    Font(const Font&) = default;
    Font& operator=(const Font&) = default;
    virtual ~Font() = default;

    virtual int GetAscent() { return mAscent; }
    virtual int GetAscentPadding() { return mAscentPadding; }
    virtual int GetDescent() { return mHeight - mAscent; }
    virtual int GetHeight() { return mHeight; }
    virtual int GetLineSpacingOffset() { return mLineSpacingOffset; }
    virtual int GetLineSpacing() { return mHeight + mLineSpacingOffset; }

    // Width in pixels of a line of text.
    virtual int StringWidth(const std::u16string& /*text*/) { return 0; }
    virtual int CharWidth(char16_t ch) { return StringWidth(std::u16string(1, ch)); }
    // Width of a character that follows previousChar (0 at the start of a line); fonts
    // without kerning ignore previousChar.
    virtual int CharWidthKern(char16_t ch, char16_t /*previousChar*/) { return CharWidth(ch); }

    // Draws text with its baseline at y, clipped to clipRect.
    // The base font draws nothing.
    virtual void DrawString(Graphics* /*g*/, int /*x*/, int /*y*/, const std::u16string& /*text*/,
                            const ColorRgba& /*color*/, const IntRect& /*clipRect*/)
    {}

    // A new font of the same kind; the caller owns it.
    virtual Font* Duplicate() = 0;

    int mAscent = 0;
    int mAscentPadding = 0;
    int mHeight = 0;
    int mLineSpacingOffset = 0;
};

} // namespace Kesto
