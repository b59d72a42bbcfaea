#pragma once

#include "engine/fonts/Font.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Kesto {

class KestoAppBase;
namespace Platform {
class FontFace;
}

// Colour and alpha of one pixel of text recovered from the text drawn over white (white) and
// over black (black), both 0x00RRGGBB: the result is 0xAARRGGBB, 0 where the text left the pixel
// untouched.
uint32_t RecoverTextPixel(uint32_t white, uint32_t black);

// A font of the system's installed faces (FreeType through the platform layer), at 96 dots per
// inch with grey anti-aliasing. Text is drawn twice off screen, over white and over black, and
// the pair gives each pixel's colour and alpha; the result is drawn as an image.
class SysFont : public Font
{
public:
    // The engine's own fonts; the character set is accepted for the callers' sake and unused.
    SysFont(KestoAppBase* app, const std::string& faceName, int pointSize, int charSet, bool bold,
            bool italic, bool underline);
    SysFont(const std::string& faceName, int pointSize, bool bold = false, bool italic = false,
            bool underline = false);
    // Same face and metrics; both drawing flags start off.
    SysFont(const SysFont& other);
    SysFont& operator=(const SysFont&) = delete;
    ~SysFont() override;

    int StringWidth(const std::u16string& text) override;
    void DrawString(Graphics* g, int x, int y, const std::u16string& text, const ColorRgba& color,
                    const IntRect& clipRect) override;
    Font* Duplicate() override { return new SysFont(*this); }

    // Character height in pixels asked of the face: pointSize * 96 / 72, rounded.
    static int PixelHeightForPointSize(int pointSize);
    const Platform::FontFace* GetFace() const { return mFace.get(); }

    KestoAppBase* mApp = nullptr;
    // A black copy one pixel right and down, under the text.
    bool mDrawShadow = false;
    // Every pass drawn twice, the second one pixel to the right.
    bool mSimulateBold = false;

private:
    void Init(const std::string& faceName, int pointSize, bool bold, bool italic, bool underline);

    std::unique_ptr<Platform::FontFace> mFace;
};

} // namespace Kesto
