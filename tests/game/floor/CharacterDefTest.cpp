/*
 * Feeds small XML documents to the character table's loader and checks what lookups by name return
 * afterwards. The table is reached through free functions and persists between calls, so the test
 * ends by unloading it. Log lines are captured to check the warnings that incomplete or repeated
 * elements produce.
 */
#include "game/floor/CharacterDef.h"

#include "tests/game/floor/LogCapture.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kConfig = R"(
<cfg>
  <perses>
    <pers name="boss" move_speed="180.5" idle_stop_frame="3">
      <orientations>
        <o orientation="bl" actual_orientation="br" ofs_x="-4" ofs_y="2"/>
        <o orientation="bl" actual_orientation="b"/>
        <o actual_orientation="t"/>
        <o orientation="l" actual_orientation="r"/>
      </orientations>
    </pers>
    <pers move_speed="99"/>
    <pers name="boss" move_speed="10"/>
    <pers name="slow"/>
    <pers name="stuck" move_speed="0"/>
    <pers name="backwards" move_speed="-3"/>
  </perses>
</cfg>)";

} // namespace

TEST(CharacterDef, LoadsTableWithDefaultsAndWarnings)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(kConfig));
    // Capture has to start before the load, or the warnings counted below would be missed.
    LogCapture log;
    LoadCharacterDefs(document.document_element());

    const CharacterDef* boss = FindCharacterDef("boss");
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->moveSpeed, 180.5f); // the first element of a name wins
    // Four elements leave two entries: the second "bl" loses to the first, and the one without an
    // orientation has no key to be stored under.
    ASSERT_EQ(boss->orientations.size(), 2u);
    const CharacterOrientation& bl = boss->orientations.at("bl");
    EXPECT_EQ(bl.actualOrientation, "br");
    EXPECT_EQ(bl.ofsX, -4);
    EXPECT_EQ(bl.ofsY, 2);
    EXPECT_EQ(boss->orientations.at("l").ofsX, 0);

    // A missing, zero or negative move_speed gives the default instead of dropping the character.
    for (const char* name : {"slow", "stuck", "backwards"}) {
        ASSERT_NE(FindCharacterDef(name), nullptr) << name;
        EXPECT_EQ(FindCharacterDef(name)->moveSpeed, kDefaultMoveSpeed) << name;
    }
    EXPECT_EQ(FindCharacterDef(""), nullptr);
    EXPECT_EQ(FindCharacterDef("ghost"), nullptr);

    // One warning per skipped element, repeated name and defaulted speed, nothing else.
    ASSERT_EQ(log.Lines().size(), 5u);
    for (const std::string& line : log.Lines()) {
        // rfind from position 0 can match only a prefix.
        EXPECT_EQ(line.rfind("WARNING: ", 0), 0u) << line;
    }

    // A reload starts from an empty table; unloading empties it.
    pugi::xml_document other;
    ASSERT_TRUE(other.load_string("<cfg><perses><pers name='cat' move_speed='50'/></perses></cfg>"));
    LoadCharacterDefs(other.document_element());
    EXPECT_EQ(FindCharacterDef("boss"), nullptr);
    ASSERT_NE(FindCharacterDef("cat"), nullptr);
    UnloadCharacterDefs();
    EXPECT_EQ(FindCharacterDef("cat"), nullptr);
}
