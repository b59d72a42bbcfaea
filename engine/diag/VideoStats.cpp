/*
 * Collects texture sizes by format and prints them with the display figures as text. AddTexture
 * feeds the sums; Text reads them together with the public fields, which the caller fills in
 * first.
 */
#include "engine/diag/VideoStats.h"

#include "engine/core/StringUtils.h"

namespace Kesto {
namespace {

std::string Kilobytes(int64_t value)
{
    // The value is already in kilobytes; the callers divide by 1024, rounding down, so 1,536 bytes
    // show as 1.
    return NarrowString(CommaSeparate(static_cast<int32_t>(value)));
}

} // namespace

void VideoStats::AddTexture(int formatCode, int64_t bytes)
{
    mTextureTotal += bytes;
    for (int i = 0; i < kFormatCount; ++i) {
        if (kFormatCodes[i] == formatCode) {
            ++mCounts[i];
            mBytes[i] += bytes;
        }
    }
}

std::string VideoStats::Text() const
{
    // The lines must stay in the order of kFormatCodes, because one index selects the line, the
    // count and the bytes.
    static const char* const kFormatLines[kFormatCount] = {
        "A8R8G8B8: %d - %s KB\r\n", "A4R4G4B4: %d - %s KB\r\n", "R5G6B5: %d - %s KB\r\n",
        "Palette8: %d - %s KB\r\n"};
    const char* support = recommended ? "Recommended" : supported ? "Supported" : "Unsupported";
    std::string text =
        FormatString("3D-Mode is %s (3D is %s on this system)\r\n\r\n", accelerated ? "On" : "Off", support);
    text += FormatString("Num Images: %d\r\n", imageCount);
    text += FormatString("Video Memory: %s/%s KB\r\n", Kilobytes((videoTotal - videoFree) >> 10).c_str(),
                         Kilobytes(videoTotal >> 10).c_str());
    text += FormatString("Texture Memory: %s KB\r\n", Kilobytes(mTextureTotal / 1024).c_str());
    for (int i = 0; i < kFormatCount; ++i)
        text += FormatString(kFormatLines[i], mCounts[i], Kilobytes(mBytes[i] / 1024).c_str());
    return text;
}

} // namespace Kesto
