/*
 * Finds a font file through fontconfig, opens it with FreeType and turns UTF-16 text into grey
 * coverage. Open settles the family, the styles that must be simulated and the cell metrics, and
 * after that the face does not change size. Measuring and rendering both walk the text character
 * by character and take glyphs from one per-face cache, which is filled on first use. Because they
 * share advances and skip the same unloadable glyphs, a measured width equals the distance the pen
 * travels when drawing.
 */
#include "platform/fonts/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fontconfig/fontconfig.h>
#include <mutex>
#include <set>
#include <unordered_map>

namespace Kesto::Platform {

namespace {

// FreeType's library object and fontconfig's configuration are process-wide; opening and closing
// faces goes through this lock (using an open face does not: each face has one user).
std::mutex& LibraryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Sets up both libraries on the first call, which Open makes while holding LibraryMutex. If
// FreeType fails to start, the null result is kept for the life of the process and every later
// Open returns null.
FT_Library Library()
{
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0)
            lib = nullptr;
        FcInit();
        // Frees fontconfig's caches at exit, so leak checkers see only real leaks.
        std::atexit([] { FcFini(); });
        return lib;
    }();
    return library;
}

struct Match
{
    std::string mFile;
    int mIndex = 0;
    std::string mFamily;
    bool mIsBold = false;
    bool mIsItalic = false;
};

// Folds only the ASCII letters A to Z, so the result does not depend on the locale; other bytes
// must match exactly.
bool SameNameNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Asks fontconfig for family in the requested style; false when it has no face of that family.
bool MatchFamily(const std::string& family, bool bold, bool italic, Match& match)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // fontconfig expects both substitution steps before a match: the first applies the configured
    // rules, the second fills in properties the pattern still lacks.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found)
        return false;

    bool ok = false;
    FcChar8* file = nullptr;
    FcChar8* foundFamily = nullptr;
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetString(found, FC_FAMILY, 0, &foundFamily) == FcResultMatch) {
        // The strings belong to the found pattern, so they are copied before it is destroyed.
        match.mFile = reinterpret_cast<const char*>(file);
        match.mFamily = reinterpret_cast<const char*>(foundFamily);
        int index = 0;
        if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch)
            match.mIndex = index;
        int weight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(found, FC_WEIGHT, 0, &weight);
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(found, FC_SLANT, 0, &slant);
        // A demibold face already counts as bold, and an oblique one as italic, so Open does not
        // simulate the style on top.
        match.mIsBold = weight >= FC_WEIGHT_DEMIBOLD;
        match.mIsItalic = slant != FC_SLANT_ROMAN;
        ok = SameNameNoCase(match.mFamily, family);
    }
    FcPatternDestroy(found);
    return ok;
}

// One warning line per face name that is drawn with another face.
void WarnSubstituted(const std::string& faceName, const std::string& family)
{
    // insert reports true only the first time a name is added, which limits the output to one line
    // per spelling of the name. The set has its own mutex, so this function does not depend on the
    // caller's lock.
    static std::mutex mutex;
    static std::set<std::string> warned;
    std::lock_guard<std::mutex> lock(mutex);
    if (warned.insert(faceName).second)
        std::fprintf(stderr, "WARNING: system font \"%s\" is drawn with \"%s\"\n", faceName.c_str(),
                     family.c_str());
}

// Next character of UTF-16 text; a lone surrogate stands for itself.
char32_t NextChar(const std::u16string& text, size_t& i)
{
    // Needs i below text.size() and moves it by one unit, or by two for a surrogate pair. D83D
    // DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    char32_t c = text[i++];
    if (c >= 0xD800 && c < 0xDC00 && i < text.size() && text[i] >= 0xDC00 && text[i] < 0xE000)
        c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i++]) - 0xDC00);
    return c;
}

// Rounds up, for a numerator that is not negative and a positive denominator.
int CeilDiv(long long numerator, long long denominator)
{
    return int((numerator + denominator - 1) / denominator);
}

constexpr FT_Pos kObliqueShear = 0x3333; // 0.2 in 16.16: the slant of a simulated italic

} // namespace

// A rendered glyph: its grey coverage, where it sits against the pen and baseline, and the
// advance. Kept per face, so each character is rendered once.
struct CachedGlyph
{
    // Stays false for a character that failed to load; the entry is kept all the same, so the load
    // is not tried again.
    bool mValid = false;
    int mLeft = 0;
    // Distance from the baseline up to the first row, so larger values sit higher; Render
    // subtracts it.
    int mTop = 0;
    int mWidth = 0;
    int mRows = 0;
    int mAdvance = 0;
    // One byte per pixel, rows packed mWidth bytes apart without padding.
    std::vector<uint8_t> mCoverage;
};

struct FontFace::Impl
{
    // Closed by FontFace's destructor, not by Impl.
    FT_Face mFace = nullptr;
    std::unordered_map<char32_t, CachedGlyph> mGlyphs;
    bool mSimulateBold = false;
    bool mSimulateItalic = false;
    int mUnderlineTop = 0; // from the cell top
    int mUnderlineThickness = 1;

    // Loads the glyph of c into the face's slot with the simulated styles applied; false when
    // the face cannot load it.
    bool Load(char32_t c, bool render)
    {
        // A character the font lacks gives index 0, the font's missing-glyph shape, so it is still
        // drawn and does not count as a failure.
        FT_UInt index = FT_Get_Char_Index(mFace, FT_ULong(c));
        FT_Int32 flags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;
        // Slanting and emboldening work on outlines, so embedded bitmaps are refused when either
        // is simulated.
        if (mSimulateBold || mSimulateItalic)
            flags |= FT_LOAD_NO_BITMAP;
        if (FT_Load_Glyph(mFace, index, flags) != 0)
            return false;
        FT_GlyphSlot slot = mFace->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (mSimulateItalic) {
                // Moves each point right by 0.2 of its height: 10 pixels above the baseline shifts
                // by 2, and parts below it shift left. The advance stays as it was.
                FT_Matrix shear = {0x10000, kObliqueShear, 0, 0x10000};
                FT_Outline_Transform(&slot->outline, &shear);
            }
            if (mSimulateBold)
                FT_Outline_Embolden(&slot->outline, 64);
        }
        if (render && slot->format != FT_GLYPH_FORMAT_BITMAP &&
            FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return false;
        return true;
    }

    int Advance() const
    {
        // Reads the slot, so it must follow Load for the same character. The advance is in 1/64
        // pixels and is rounded to the nearest: 480 (7.5 pixels) gives 512 >> 6 = 8. Simulated
        // bold adds the one pixel that an embolden strength of 64 stands for, since changing the
        // outline does not touch the advance.
        int advance = int((mFace->glyph->advance.x + 32) >> 6);
        return mSimulateBold ? advance + 1 : advance;
    }

    // The slot is overwritten by the next load, so everything needed is copied out of it. The
    // returned reference stays good while further glyphs are added, because unordered_map does not
    // move its elements.
    const CachedGlyph& Glyph(char32_t c)
    {
        auto found = mGlyphs.find(c);
        if (found != mGlyphs.end())
            return found->second;
        CachedGlyph& glyph = mGlyphs[c];
        if (!Load(c, true))
            return glyph;
        const FT_GlyphSlot slot = mFace->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph.mValid = true;
        glyph.mLeft = slot->bitmap_left;
        glyph.mTop = slot->bitmap_top;
        glyph.mWidth = int(bitmap.width);
        glyph.mRows = int(bitmap.rows);
        glyph.mAdvance = Advance();
        glyph.mCoverage.resize(size_t(bitmap.width) * bitmap.rows);
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            // FreeType's rows may be padded, so the source is stepped by pitch while the copy is
            // packed. In a one-bit bitmap the leftmost pixel is the highest bit: column 10 is byte
            // 1, mask 0x20. Other pixel modes leave the coverage at zero but keep the advance.
            const unsigned char* line = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
            for (unsigned column = 0; column < bitmap.width; ++column) {
                uint8_t value = 0;
                if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                    value = line[column];
                else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                    value = (line[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0;
                glyph.mCoverage[size_t(row) * bitmap.width + column] = value;
            }
        }
        return glyph;
    }
};

std::string FontFace::SubstituteFamily(const std::string& faceName)
{
    static const struct
    {
        const char* mWindows;
        const char* mLinux;
    } kSubstitutes[] = {
        {"Arial", "Liberation Sans"},
        {"Courier New", "Liberation Mono"},
        {"Tahoma", "DejaVu Sans"},
    };
    // The comparison ignores case, and a name not in the table is passed on to fontconfig
    // unchanged.
    for (const auto& substitute : kSubstitutes)
        if (SameNameNoCase(faceName, substitute.mWindows))
            return substitute.mLinux;
    return faceName;
}

std::unique_ptr<FontFace> FontFace::Open(const FontFaceRequest& request)
{
    std::lock_guard<std::mutex> lock(LibraryMutex());
    FT_Library library = Library();
    if (!library)
        return nullptr;

    const std::string wanted = SubstituteFamily(request.mFaceName);
    Match match;
    if (!MatchFamily(wanted, request.mBold, request.mItalic, match) &&
        !MatchFamily("DejaVu Sans", request.mBold, request.mItalic, match))
        return nullptr;
    // Compares with the name asked for, not with the substitute, so a replacement from the table
    // is reported as well.
    if (!SameNameNoCase(match.mFamily, request.mFaceName))
        WarnSubstituted(request.mFaceName, match.mFamily);

    std::unique_ptr<FontFace> face(new FontFace);
    face->mImpl = std::make_unique<Impl>();
    Impl& impl = *face->mImpl;
    if (FT_New_Face(library, match.mFile.c_str(), match.mIndex, &impl.mFace) != 0)
        return nullptr;
    // Used as the em size, not the cell height; zero and negative requests become 1.
    const int pixels = std::max(1, request.mPixelHeight);
    if (FT_Set_Pixel_Sizes(impl.mFace, 0, FT_UInt(pixels)) != 0)
        return nullptr;
    impl.mSimulateBold = request.mBold && !match.mIsBold;
    impl.mSimulateItalic = request.mItalic && !match.mIsItalic;

    face->mRequest = request;
    face->mFamily = match.mFamily;
    face->mFilePath = match.mFile;

    // A Windows text renderer takes the cell from the face's Windows ascent and descent.
    const long long unitsPerEm = std::max<long long>(1, impl.mFace->units_per_EM);
    int ascent = 0;
    int descent = 0;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(impl.mFace, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF. If both Windows values are zero the
    // cell would have no height, so the scaled size metrics serve instead.
    if (os2 && os2->version != 0xFFFF && (os2->usWinAscent | os2->usWinDescent) != 0) {
        // With 2048 units per em at 16 pixels, an ascent of 1854 gives 14.48, rounded up to 15,
        // and a descent of 434 gives 3.39, rounded up to 4. The cell is then 19 pixels high, more
        // than the 16 requested.
        ascent = CeilDiv(os2->usWinAscent * (long long)pixels, unitsPerEm);
        descent = CeilDiv(os2->usWinDescent * (long long)pixels, unitsPerEm);
    } else {
        ascent = int((impl.mFace->size->metrics.ascender + 63) >> 6);
        // The descender is negative below the baseline, so it is negated before rounding up from
        // 1/64 pixels: -200 gives 263 >> 6 = 4.
        descent = int((-impl.mFace->size->metrics.descender + 63) >> 6);
    }
    face->mAscent = ascent;
    face->mHeight = ascent + descent;

    // Font units count upwards, so the sign is turned to measure down from the baseline: -217 at
    // 16 pixels and 2048 units per em gives 3472 / 2048 = 1 pixel below it.
    const long long position = -impl.mFace->underline_position * (long long)pixels / unitsPerEm;
    const long long thickness = impl.mFace->underline_thickness * (long long)pixels / unitsPerEm;
    impl.mUnderlineTop = ascent + int(position);
    // Small sizes would round the line down to nothing, so it keeps at least one pixel.
    impl.mUnderlineThickness = std::max(1, int(thickness));
    return face;
}

FontFace::~FontFace()
{
    if (mImpl && mImpl->mFace) {
        std::lock_guard<std::mutex> lock(LibraryMutex());
        FT_Done_Face(mImpl->mFace);
    }
}

int FontFace::MeasureWidth(const std::u16string& text)
{
    int width = 0;
    for (size_t i = 0; i < text.size();) {
        const CachedGlyph& glyph = mImpl->Glyph(NextChar(text, i));
        if (glyph.mValid)
            width += glyph.mAdvance;
    }
    return width;
}

void FontFace::Render(const std::u16string& text, int x, int y, CoverageMap& map)
{
    // Bounds-checked pixel write for the underline; glyphs are clipped by their loop limits
    // instead.
    auto plot = [&map](int px, int py, uint8_t value) {
        if (px < 0 || py < 0 || px >= map.mWidth || py >= map.mHeight)
            return;
        uint8_t& cell = map.mCoverage[size_t(py) * size_t(map.mWidth) + size_t(px)];
        cell = std::max(cell, value);
    };

    int pen = x;
    // y is the top of the text cell, so the ascent leads down to the baseline.
    const int baseline = y + mAscent;
    for (size_t i = 0; i < text.size();) {
        const CachedGlyph& glyph = mImpl->Glyph(NextChar(text, i));
        if (!glyph.mValid)
            continue;
        const int left = pen + glyph.mLeft;
        const int top = baseline - glyph.mTop;
        // Rows and columns of the glyph that fall inside the map.
        const int firstRow = std::max(0, -top);
        // A glyph wholly outside the map ends up with its last row or column at or before the
        // first, so the loops do not run, but the pen still moves on.
        const int lastRow = std::min(glyph.mRows, map.mHeight - top);
        const int firstColumn = std::max(0, -left);
        const int lastColumn = std::min(glyph.mWidth, map.mWidth - left);
        for (int row = firstRow; row < lastRow; ++row) {
            const uint8_t* from = glyph.mCoverage.data() + size_t(row) * size_t(glyph.mWidth);
            uint8_t* to = map.mCoverage.data() + size_t(top + row) * size_t(map.mWidth);
            // Taking the larger value lets neighbouring glyphs overlap without erasing each other
            // or adding up past 255.
            for (int column = firstColumn; column < lastColumn; ++column)
                to[left + column] = std::max(to[left + column], from[column]);
        }
        pen += glyph.mAdvance;
    }
    // Drawn after the loop because only then is pen at the end of the text; empty text gets no
    // line.
    if (mRequest.mUnderline)
        for (int row = 0; row < mImpl->mUnderlineThickness; ++row)
            for (int px = x; px < pen; ++px)
                plot(px, y + mImpl->mUnderlineTop + row, 255);
}

} // namespace Kesto::Platform
