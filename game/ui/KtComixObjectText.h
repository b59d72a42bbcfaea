#pragma once

// A cutscene text: a localised text rendered once, at load, in white into a picture of the text
// box's size, then drawn like any picture (tinted by its colour, black by default).

#include "game/ui/KtComixObjectPic.h"

class KtComixObjectText : public KtComixObjectPic
{
public:
    // Largest text box side, in pixels.
    static constexpr int kMaxSide = 16384;

    // "string_id", "font", "rect_p1", "rect_p2", "top_offset", "line_space"; the picture lies at
    // rect_p1. A box that is empty, inverted or too large gets no picture (and a warning).
    void LoadSource(ComixScene& scene, XmlNode element) override;

    const std::string& GetStringId() const { return mStringId; }
    const std::string& GetFontName() const { return mFontName; }
    int GetTopOffset() const { return mTopOffset; }
    int GetLineSpace() const { return mLineSpace; }

private:
    std::string mStringId;
    std::string mFontName;
    int mTopOffset = 0;
    int mLineSpace = -1;
};
