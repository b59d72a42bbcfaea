/*
 * Loads fonts from XML and looks them up by name. One test checks which type strings yield which
 * font class, the other what is left when several elements share a name. In both, Load reads the
 * font elements first and GetFont then answers by name.
 */
#include "game/ui/KtFont.h"

#include "engine/fonts/ImageFont.h"
#include "engine/fonts/SysFont.h"
#include "tests/engine/fonts/FontTestHost.h"

#include <gtest/gtest.h>

TEST(KtFont, BuildsFontsByType)
{
    Kesto::FontTestHost host;
    KtFont fonts(&host);
    XmlDocument document;
    document.load_string(R"(<root>
        <font name="title" type="System" face="Arial" size="12" bold="true"/>
        <font name="score" type="Image" face="no/such/descriptor.txt"/>
        <font name="lower" type="system" face="Arial" size="12"/>
        <font name="other" type="Vector" face="Arial" size="12"/>
        <font name="noType" face="Arial" size="12"/>
      </root>)");
    fonts.Load(document.child("root"));
    struct Case
    {
        const char* name;
        bool system;
        bool image;
    };
    // Type names match by exact case, so system gives no entry while System does. The score entry
    // exists although its descriptor path does not: a failed image load still leaves an ImageFont.
    const Case cases[] = {
        {"title", true, false},  {"score", false, true},   {"lower", false, false},
        {"other", false, false}, {"noType", false, false}, {"absent", false, false},
    };
    for (const Case& c : cases) {
        Kesto::Font* font = fonts.GetFont(c.name);
        EXPECT_EQ(dynamic_cast<Kesto::SysFont*>(font) != nullptr, c.system) << c.name;
        EXPECT_EQ(dynamic_cast<Kesto::ImageFont*>(font) != nullptr, c.image) << c.name;
    }
    // Lookups never add entries.
    EXPECT_EQ(fonts.Size(), 2u);
}

TEST(KtFont, LaterFontReplacesAndDeletesTheEarlier)
{
    // No host is passed, so the Image element is skipped and does not displace the 20-point font
    // before it.
    KtFont fonts;
    XmlDocument document;
    document.load_string(R"(<root>
        <font name="f" type="System" face="Arial" size="10"/>
        <font name="f" type="System" face="Arial" size="20"/>
        <font name="f" type="Image" face="skipped without a host"/>
      </root>)");
    fonts.Load(document.child("root"));
    auto* font = dynamic_cast<Kesto::SysFont*>(fonts.GetFont("f"));
    ASSERT_NE(font, nullptr);
    // The 10-point font was deleted (the leak check of the sanitized build would see it otherwise).
    EXPECT_EQ(font->GetHeight(), Kesto::SysFont(std::string("Arial"), 20).GetHeight());
    // Three elements share one name and leave a single entry.
    EXPECT_EQ(fonts.Size(), 1u);
}
