/*
 * Checks the id-to-text table read from XML and the table of named values. Documents are built in
 * memory by Parse, loaded into a table and looked up again. A missing id is answered with a dollar
 * sign and the id instead of failing. The last test swaps the process-wide table, which is held by
 * pointer, and takes it out again before its own table ends.
 */
#include "game/shell/LocTable.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// A text that does not parse fails the test but still returns the document, so the caller runs on.
XmlDocument Parse(const char* text)
{
    XmlDocument document;
    EXPECT_TRUE(XmlLoadBuffer(text, std::strlen(text), document));
    return document;
}

} // namespace

TEST(LocTable, LoadsEntriesAndKeepsTheFirstOfTwins)
{
    // One character apart around the limit: 2047 is kept whole, 2048 comes back empty and is not
    // cut.
    const std::string longText(2048, 'x');
    const std::string justFits(2047, 'y');
    const std::string document = "<root>"
                                 "<loc id='app_title' text='Zavette Cafe: Gloamtide'/>"
                                 "<loc id='twice' text='first'/>"
                                 "<loc id='twice' text='second'/>"
                                 "<loc text='no id'/>"
                                 "<loc id='no_text'/>"
                                 "<loc id='long' text='" +
                                 longText +
                                 "'/>"
                                 "<loc id='fits' text='" +
                                 justFits +
                                 "'/>"
                                 "<loc id='money' text='%money% \xe2\x82\xac'/>"
                                 "<other id='ignored' text='x'/>"
                                 "</root>";
    LocTable table;
    ASSERT_TRUE(table.LoadFromDocument(Parse(document.c_str())));
    const struct
    {
        const char* id;
        std::u16string expected;
    } cases[] = {
        {"app_title", u"Zavette Cafe: Gloamtide"},
        {"twice", u"first"},
        {"no_text", u""},
        {"long", u""},
        {"fits", std::u16string(2047, u'y')},
        {"money", u"%money% \u20ac"},
        {"ignored", u"$ignored"},
        {"missing_id", u"$missing_id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(table.GetString(c.id), c.expected);
    }
    EXPECT_FALSE(table.Contains("missing_id")); // a lookup never adds an entry
    // Six of the eight loc elements remain: the second twice and the one without an id are
    // dropped. An entry with no text or too long a text still counts.
    EXPECT_EQ(table.Size(), 6u);
}

TEST(LocTable, IdsAreCutTo127Characters)
{
    const std::string id(130, 'k');
    const std::string document = "<root><loc id='" + id + "' text='t'/></root>";
    LocTable table;
    ASSERT_TRUE(table.LoadFromDocument(Parse(document.c_str())));
    EXPECT_EQ(table.GetString(std::string(127, 'k')), u"t");
}

TEST(LocTable, MissingDocumentOrRootLeavesTheTableEmpty)
{
    LocTable table;
    EXPECT_FALSE(table.LoadFromFile("cfg\\no-such-loc.xml"));
    EXPECT_FALSE(table.LoadFromDocument(Parse("<texts><loc id='a' text='b'/></texts>")));
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_EQ(table.GetString("a"), u"$a");
    // The byte E9 in the id comes back as the single character U+00E9, so it is widened as it
    // stands and not read as UTF-8.
    EXPECT_EQ(table.GetString("caf\xe9"), u"$caf\u00e9");
}

TEST(TextVarTable, SetAndGet)
{
    TextVarTable vars;
    vars.SetInt("money", -15);
    EXPECT_EQ(vars.Get("money"), u"-15");
    vars.SetInt("money", 2147483647);
    EXPECT_EQ(vars.Get("money"), u"2147483647");
    vars.SetInt("day", 0);
    EXPECT_EQ(vars.Get("day"), u"0");
    vars.SetText("profile_name", u"Zo\u00eb");
    EXPECT_EQ(vars.Get("profile_name"), u"Zo\u00eb");
    // Reading a name never set creates it empty; the reference stays valid as others are added.
    std::u16string& created = vars.Get("never_set");
    EXPECT_EQ(created, u"");
    created = u"written through";
    for (int i = 0; i < 100; ++i) {
        vars.SetInt(std::string("n").append(std::to_string(i)), i);
    }
    EXPECT_EQ(vars.Get("never_set"), u"written through");
}

TEST(LocTable, ProcessTablesFallBackUntilRegistered)
{
    EXPECT_EQ(GetLocTable().GetString("x"), u"$x");
    LocTable own;
    own.LoadFromDocument(Parse("<root><loc id='x' text='y'/></root>"));
    SetLocTable(&own);
    EXPECT_EQ(GetLocTable().GetString("x"), u"y");
    // The registered table is a local, so the pointer is withdrawn before it is destroyed; null
    // brings the empty fallback back.
    SetLocTable(nullptr);
    EXPECT_EQ(GetLocTable().GetString("x"), u"$x");
}
