/*
 * Checks what the Font base class supplies by itself, using two small fonts derived from it.
 * BareFont overrides nothing but Duplicate and so shows the defaults, while FixedWidthFont also
 * overrides StringWidth and shows which calls end up there. The tests call through a Font
 * reference or pointer, as users of the interface would.
 */
#include "engine/fonts/Font.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace Kesto {
namespace {

// A font that measures every character as 7 pixels and remembers what it was asked.
class FixedWidthFont : public Font
{
public:
    // Logs the text before measuring, so a test can see what string the base class built for a
    // single character.
    int StringWidth(const std::u16string& text) override
    {
        mMeasured.push_back(text);
        return 7 * int(text.size());
    }
    Font* Duplicate() override { return new FixedWidthFont(*this); }

    std::vector<std::u16string> mMeasured;
};

// A font that overrides nothing it need not.
class BareFont : public Font
{
public:
    Font* Duplicate() override { return new BareFont(*this); }
};

TEST(Font, MetricsDeriveFromTheFields)
{
    struct Case
    {
        int ascent, ascentPadding, height, lineSpacingOffset;
        int descent, lineSpacing;
    };
    // Descent is height minus ascent, 16 - 12 = 4, and line spacing is height plus offset, 16 + 3
    // = 19. The ascent padding enters neither.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},
        {12, 2, 16, 3, 4, 19},
        {10, 0, 14, -2, 4, 12},
        // Nothing keeps the ascent below the height.
        {20, 0, 16, 0, -4, 16},
    };
    for (const Case& c : cases) {
        BareFont font;
        font.mAscent = c.ascent;
        font.mAscentPadding = c.ascentPadding;
        font.mHeight = c.height;
        font.mLineSpacingOffset = c.lineSpacingOffset;
        Font& f = font;
        EXPECT_EQ(f.GetAscent(), c.ascent);
        EXPECT_EQ(f.GetAscentPadding(), c.ascentPadding);
        EXPECT_EQ(f.GetHeight(), c.height);
        EXPECT_EQ(f.GetLineSpacingOffset(), c.lineSpacingOffset);
        EXPECT_EQ(f.GetDescent(), c.descent);
        EXPECT_EQ(f.GetLineSpacing(), c.lineSpacing);
    }
}

TEST(Font, CharWidthMeasuresTheOneCharacterTextAndKerningIgnoresThePrevious)
{
    FixedWidthFont font;
    Font& f = font;
    EXPECT_EQ(f.CharWidth(u'A'), 7);
    ASSERT_EQ(font.mMeasured.size(), 1u);
    EXPECT_EQ(font.mMeasured[0], u"A");

    // The width stays 7 for each previous character, including zero and the highest 16-bit value.
    for (char16_t previous : {u'\0', u'A', u'V', u'\xE9', u'\xFFFF'}) {
        EXPECT_EQ(f.CharWidthKern(u'V', previous), 7);
    }
    EXPECT_EQ(font.mMeasured.back(), u"V");
    // A 16-bit character outside Latin-1 is measured as itself.
    f.CharWidth(u'\x0416');
    EXPECT_EQ(font.mMeasured.back(), std::u16string(1, u'\x0416'));
}

TEST(Font, BaseMeasuresZeroAndDrawsNothing)
{
    BareFont font;
    Font& f = font;
    EXPECT_EQ(f.StringWidth(u"Gloamtide"), 0);
    // Zero follows from StringWidth, which CharWidth calls and which is not overridden here.
    EXPECT_EQ(f.CharWidth(u'x'), 0);
    EXPECT_EQ(f.CharWidthKern(u'x', u'y'), 0);
    // No graphics context is touched: a null one is fine.
    f.DrawString(nullptr, 10, 20, u"text", ColorRgba::White, IntRect(0, 0, 100, 100));
}

TEST(Font, CopyAndDuplicateCarryTheFields)
{
    FixedWidthFont font;
    font.mAscent = 11;
    font.mAscentPadding = 1;
    font.mHeight = 15;
    font.mLineSpacingOffset = 2;
    // The caller owns the duplicate. It is deleted through a Font pointer, which requires a
    // virtual destructor in Font.
    const std::unique_ptr<Font> copy(font.Duplicate());
    EXPECT_EQ(copy->GetAscent(), 11);
    EXPECT_EQ(copy->GetAscentPadding(), 1);
    EXPECT_EQ(copy->GetHeight(), 15);
    EXPECT_EQ(copy->GetLineSpacing(), 17);
    // 2 * 7 shows that the copy kept its derived type; a plain Font would measure 0.
    EXPECT_EQ(copy->StringWidth(u"ab"), 14);
}

} // namespace
} // namespace Kesto
