#pragma once
// One system font face at one pixel size, on FreeType with fontconfig: the face is looked up by
// its Windows name (with the Linux substitutes of the usual Windows faces), measured like a
// Windows text renderer measures it (cell ascent and height from the face's Windows metrics,
// hinted whole-pixel advances, no kerning) and rendered as 8-bit grey coverage.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kesto::Platform {

struct FontFaceRequest
{
    std::string mFaceName; // Windows face name, e.g. "Arial"
    int mPixelHeight = 16; // character (em) height in pixels
    bool mBold = false;
    bool mItalic = false;
    bool mUnderline = false;
};

// Grey coverage, one byte a pixel (0 nothing, 255 fully covered), row after row.
struct CoverageMap
{
    int mWidth = 0;
    int mHeight = 0;
    std::vector<uint8_t> mCoverage;
};

class FontFace
{
public:
    // Null only when no face at all can be found (not even the DejaVu fallback).
    static std::unique_ptr<FontFace> Open(const FontFaceRequest& request);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const FontFaceRequest& GetRequest() const { return mRequest; }
    // The family fontconfig gave and the file it lies in.
    const std::string& GetFamily() const { return mFamily; }
    const std::string& GetFilePath() const { return mFilePath; }

    // Pixels from the top of the cell to the baseline, and the cell height.
    int GetAscent() const { return mAscent; }
    int GetHeight() const { return mHeight; }

    // Width in pixels of a line of text (UTF-16; surrogate pairs are one character).
    int MeasureWidth(const std::u16string& text);
    // Adds the coverage of the text, its cell top-left at (x, y), into map (clipped to it);
    // overlapping glyphs keep the larger coverage.
    void Render(const std::u16string& text, int x, int y, CoverageMap& map);

    // The Linux face a Windows face name is asked for as ("Arial" -> "Liberation Sans"...),
    // or the name itself when it has no substitute.
    static std::string SubstituteFamily(const std::string& faceName);

private:
    FontFace() = default;
    struct Impl;
    std::unique_ptr<Impl> mImpl;
    FontFaceRequest mRequest;
    std::string mFamily;
    std::string mFilePath;
    int mAscent = 0;
    int mHeight = 0;
};

} // namespace Kesto::Platform
