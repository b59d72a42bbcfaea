// The level screen's dialogs hold every child the game binds by name, and the pictures, texts
// and hint dialogs the game and the tutorial look up by a literal or a literal format exist.
#include "tests/data/DataDocuments.h"
#include "tests/data/DataLevels.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace DataTest {
namespace {

// The direct children of node whose names begin with prefix.
int CountChildren(pugi::xml_node node, const std::string& prefix)
{
    // Counts the elements one level below node; deeper ones do not add to the total. An element
    // without a name attribute reads as an empty string, and an empty node has no children, so
    // both give nothing instead of failing.
    int count = 0;
    // Searching backwards from position 0 can match only at the very start, so this is a
    // begins-with test whose bool is added as 0 or 1. With the prefix tray, tray10 adds 1 and
    // old_tray adds 0.
    for (pugi::xml_node element : node.children("element"))
        count += std::string(element.attribute("name").value()).rfind(prefix, 0) == 0;
    return count;
}

// Works through names in the same way as the tests after it: build each name the way the data
// spells it, look it up, and note it when absent. Nothing stops at the first gap, so the single
// expectation at the end shows the whole list.
TEST(DataReferences, TheLevelScreenHoldsEveryNamedPart)
{
    // Each test loads its own documents, so no test depends on another having run before it.
    const Documents docs;
    std::vector<std::string> missing;
    // Collects instead of asserting, so that one run names every gap. The label is built by the
    // caller and should say where the name was looked for, because it is the only trace of a
    // failed lookup in the output.
    auto need = [&](bool present, const std::string& what) {
        if (!present)
            missing.push_back(what);
    };

    const pugi::xml_node hud = docs.Dialog("hud");
    need(static_cast<bool>(hud), "dialog hud");
    // Order does not matter here, and a name given twice would only be reported twice. The
    // numbered families are appended by the loops below, so the list must stay a modifiable
    // vector.
    std::vector<std::string> children = {"skip_tutorial_dlg",
                                         "survival_life",
                                         "life_0",
                                         "life_1",
                                         "life_2",
                                         "life_3",
                                         "goal_splash",
                                         "expert_splash",
                                         "success_splash",
                                         "fail_splash",
                                         "surv_end_splash",
                                         "left_part",
                                         "left_survival_part",
                                         "right_part",
                                         "menu_btn",
                                         "upgrade_btn",
                                         "upgrade_back",
                                         "goal_value",
                                         "expert_value",
                                         "goal_bkg",
                                         "expert_bkg",
                                         "goal_text",
                                         "expert_text",
                                         "money_goal_value",
                                         "money_expert_value",
                                         "money_goal_value_ghost",
                                         "money_expert_value_ghost",
                                         "alarm",
                                         "closed",
                                         "globalclean",
                                         "globalcleaning",
                                         "freeze",
                                         "step_1",
                                         "step_2",
                                         "step_3",
                                         "tutor_reset_widget",
                                         "achievments",
                                         "skip"};
    for (int i = 1; i <= 3; ++i)
        children.push_back("smile0" + std::to_string(i));
    // The families differ in padding: for i = 3 the names are ghost03, achiev_3 and
    // achiev_3_ghost. The zero in ghost0 is literal text, so the pattern holds only for single
    // digits.
    for (int i = 1; i <= 5; ++i) {
        children.push_back("ghost0" + std::to_string(i));
        children.push_back("achiev_" + std::to_string(i));
        children.push_back("achiev_" + std::to_string(i) + "_ghost");
    }
    // A lookup gives a node that converts to false when nothing was found; the explicit cast is
    // needed because need takes a plain bool.
    for (const std::string& child : children)
        need(static_cast<bool>(FindNamed(hud, child)), "hud/" + child);
    // Both left parts need a clock of their own, so the lookup starts from the part and not from
    // hud, where one clock could answer for both.
    for (const char* part : {"left_part", "left_survival_part"})
        need(static_cast<bool>(FindNamed(FindNamed(hud, part), "clock")),
             std::string("hud/") + part + "/clock");
    // Five icons, each with its ghost, and two parts in each make 20 lookups. For i = 2 the first
    // is achiev_nm inside achiev_2, the last achiev_pr inside achiev_2_ghost.
    for (int i = 1; i <= 5; ++i)
        for (const std::string& icon :
             {"achiev_" + std::to_string(i), "achiev_" + std::to_string(i) + "_ghost"})
            for (const char* part : {"achiev_nm", "achiev_pr"})
                need(static_cast<bool>(FindNamed(FindNamed(hud, icon), part)), "hud/" + icon + "/" + part);

    // Every hint dialog the tutorial scripts show, each a direct child of the screen, and each
    // hint that waits for its button with a button.
    std::vector<std::string> hints;
    // Gives 23 names, tutorial1 to tutorial24 without tutorial21. The two that replace it are
    // added by name further down.
    for (int i = 1; i <= 24; ++i)
        if (i != 21) // the rush's two endings are 21a and 21b
            hints.push_back("tutorial" + std::to_string(i));
    // These are tutorial20a1 to tutorial20a8. The plain tutorial20a is a hint in its own right and
    // comes from the list after this loop.
    for (int i = 1; i <= 8; ++i)
        hints.push_back("tutorial20a" + std::to_string(i));
    for (const char* name : {"tutorial20a", "tutorial21a", "tutorial21b", "tutorial_bonus_coin",
                             "tutorial_bonus_happy", "tutorial_bonus_speed", "tutorial_bonus_ice"})
        hints.push_back(name);
    // Consulted only while walking hints, so a name added here and not to hints would never be
    // checked. Each name here must also be produced by one of the steps above.
    const std::set<std::string> waitForTheButton = {"tutorial9",
                                                    "tutorial17",
                                                    "tutorial18",
                                                    "tutorial20",
                                                    "tutorial21b",
                                                    "tutorial23",
                                                    "tutorial24",
                                                    "tutorial_bonus_coin",
                                                    "tutorial_bonus_happy",
                                                    "tutorial_bonus_speed",
                                                    "tutorial_bonus_ice"};
    for (const std::string& hint : hints) {
        // Looks among the direct children of hud only, so a hint nested inside another element
        // counts as missing.
        const pugi::xml_node dialog = hud.find_child_by_attribute("element", "name", hint.c_str());
        // The type is part of the requirement: an element with the right name and another type is
        // reported just like an absent one.
        need(dialog && std::string(dialog.attribute("type").value()) == "kttutorial", "hint dialog " + hint);
        // A missing dialog is an empty node, and searching it finds nothing, so an absent hint
        // from this set is listed twice: once for itself and once for its button.
        if (waitForTheButton.count(hint))
            need(static_cast<bool>(dialog.find_child_by_attribute("element", "type", "ktbutton")),
                 "hint " + hint + " with a button");
    }

    // The mini-game's pools.
    const pugi::xml_node minigame = docs.Dialog("minigame");
    need(static_cast<bool>(minigame), "dialog minigame");
    // The pools are held to a minimum size, not an exact one, so adding elements keeps the test
    // passing. Only the prefix counts; the numbering after it is not looked at.
    need(CountChildren(minigame, "tray") >= 18, "18 minigame/tray buttons");
    need(CountChildren(minigame, "effect_elem") >= 18, "18 minigame/effect_elem flashes");
    need(CountChildren(minigame, "coin_anim") >= 1, "a minigame/coin_anim");

    // Pictures looked up by literal names and formats.
    for (int kind = 1; kind <= 5; ++kind)
        for (const char* suffix : {"", "_e", "_s"}) {
            char id[32];
            // Two digits of kind, a literal 00, then the suffix: kind 3 with _e gives bonus0300_e.
            // Five kinds and three suffixes make 15 textures.
            std::snprintf(id, sizeof id, "bonus%02d00%s", kind, suffix);
            need(docs.textures.count(id) > 0, std::string("texture ") + id);
        }
    // The format comes from this list and not from a literal at the call, so each entry must hold
    // exactly one integer conversion to match the single argument passed below.
    for (const char* format : {"hud_watch%02d", "hud_upgrade_%02d"}) {
        int frames = 0;
        // Counts the unbroken run from frame 00 and ends at the first number without a texture.
        // With 00, 01 and 03 present, frames ends at 2 and 03 is never reached, so a gap shortens
        // the clock. The loop has no other limit and needs none, since the set of textures is
        // finite.
        for (;; ++frames) {
            char id[32];
            std::snprintf(id, sizeof id, format, frames);
            if (!docs.textures.count(id))
                break;
        }
        // Two frames are the least accepted: a run of 0 or 1 is reported under the format, as no
        // single texture name is at fault.
        need(frames >= 2, std::string("clock frames ") + format);
    }
    for (const char* id : {"achievment", "fx_goal_star_small", "fx_goal_star_big", "fx_work_smoke"})
        need(docs.textures.count(id) > 0, std::string("texture ") + id);

    for (const char* id : {"currency", "mn00_debrief_fail_goal", "mn00_debrief_fail_vip"})
        need(docs.texts.count(id) > 0, std::string("text ") + id);
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

// The briefing, the pause menu, the upgrade shop and the options: the children the screens bind, the picture
// and texts the briefing looks up per level.
TEST(DataReferences, TheBriefingPauseMenuShopAndOptionsHoldEveryNamedPart)
{
    const Documents docs;
    std::vector<std::string> missing;
    auto need = [&](bool present, const std::string& what) {
        if (!present)
            missing.push_back(what);
    };
    // The five parts are looked up from the dialog itself, so each label gives only the dialog and
    // the part, not the elements between them.
    const pugi::xml_node briefing = docs.Dialog("briefing_dialog");
    for (const char* child : {"picture", "goal_text", "expert_text", "settings_text", "start"})
        need(static_cast<bool>(FindNamed(briefing, child)), std::string("briefing_dialog/") + child);
    need(docs.textures.count("briefing_00") > 0, "texture briefing_00");
    // The ids are padded to two digits, so level 7 needs breif_text_l07. The spelling breif is
    // part of the key and must stay the same as in the text data.
    for (int level = 1; level <= 59; ++level) {
        char id[32];
        std::snprintf(id, sizeof id, "breif_text_l%02d", level);
        need(docs.texts.count(id) > 0, std::string("text ") + id);
    }
    // One buffer serves both names, so the text must be checked before the texture name overwrites
    // it. Cafe 2 needs the text ebreif_text_l02 and the texture ebriefing_02; the two keys are
    // spelled differently.
    for (int cafe = 1; cafe <= 3; ++cafe) {
        char id[32];
        std::snprintf(id, sizeof id, "ebreif_text_l%02d", cafe);
        need(docs.texts.count(id) > 0, std::string("text ") + id);
        std::snprintf(id, sizeof id, "ebriefing_%02d", cafe);
        need(docs.textures.count(id) > 0, std::string("texture ") + id);
    }
    for (const char* id : {"mn04_goal", "mn04_expert", "mn04_ready", "mn04_endless_goal",
                           "mn04_endless_expert", "mn04_endless_ready"})
        need(docs.texts.count(id) > 0, std::string("text ") + id);

    // The lookups are chained from menu to page to right half, and the buttons are then sought
    // from that half. Each step has its own entry, so the first one listed shows where the chain
    // broke.
    const pugi::xml_node page = FindNamed(docs.Dialog("escape_menu"), "escape_dlg");
    need(static_cast<bool>(page), "escape_menu/escape_dlg");
    const pugi::xml_node right = FindNamed(page, "right_page");
    need(static_cast<bool>(right), "escape_menu/escape_dlg/right_page");
    for (const char* button : {"restart", "resume", "settings", "help", "quit"})
        need(static_cast<bool>(FindNamed(right, button)),
             std::string("escape_menu/.../right_page/") + button);

    // The options: both check boxes, both sliders, apply and cancel.
    const pugi::xml_node options = docs.Dialog("options");
    for (const char* child :
         {"mute_checkbox", "fullscreen_checkbox", "sndvol_slider", "musvol_slider", "apply", "cancel"})
        need(static_cast<bool>(FindNamed(options, child)), std::string("options/") + child);

    // The upgrade shop: its panel with the confirm button and the description, and six trays.
    const pugi::xml_node shop = FindNamed(docs.Dialog("upgrade_menu"), "upgrade_dialog");
    need(static_cast<bool>(shop), "upgrade_menu/upgrade_dialog");
    for (const char* child : {"upgrade", "upgrade_description"})
        need(static_cast<bool>(FindNamed(shop, child)), std::string("upgrade_dialog/") + child);
    for (int tray = 1; tray <= 6; ++tray) {
        const std::string name = "upgrade_tray" + std::to_string(tray);
        // Searched from the whole upgrade_menu and not from shop, so a tray does not have to lie
        // inside upgrade_dialog.
        const pugi::xml_node node = FindNamed(docs.Dialog("upgrade_menu"), name);
        // Both parts share one entry, so a report for a tray means that at least one of button and
        // select is absent.
        need(FindNamed(node, "button") && FindNamed(node, "select"),
             "upgrade_menu/" + name + " with button and select");
    }
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

// The menu book: every child the main menu, the help and the hi-scores bind by name, the parts
// a page turn needs on every spread, the sheet pictures and the player-name variable.
TEST(DataReferences, TheMenuBookHoldsEveryNamedPart)
{
    const Documents docs;
    std::vector<std::string> missing;
    auto need = [&](bool present, const std::string& what) {
        if (!present)
            missing.push_back(what);
    };
    // A spread the book turns to: both pages, and the sheet and cover beside it.
    auto spread = [&](pugi::xml_node holder, pugi::xml_node page, const std::string& name) {
        need(static_cast<bool>(page), name);
        for (const char* half : {"left_page", "right_page"})
            need(static_cast<bool>(page.find_child_by_attribute("element", "name", half)), name + "/" + half);
        for (const char* part : {"f_pages", "f_cover"})
            need(static_cast<bool>(holder.find_child_by_attribute("element", "name", part)),
                 name + " beside " + part);
    };
    const pugi::xml_node menu = docs.Dialog("main_menu");
    need(static_cast<bool>(menu), "dialog main_menu");
    // All six must lie directly under main_menu; an element of the same name further down does not
    // satisfy this check.
    for (const char* child : {"main_menu_dlg", "profile_open", "profile_close", "pages", "select_profile",
                              "create_profile"})
        need(static_cast<bool>(menu.find_child_by_attribute("element", "name", child)),
             std::string("main_menu/") + child);
    // May be empty when the dialog lacks the book. The searches below then find nothing and add
    // their own entries, so no early return is needed.
    const pugi::xml_node book = menu.find_child_by_attribute("element", "name", "main_menu_dlg");
    spread(menu, book, "main_menu_dlg");
    // The buttons have to be reached through right_page, so one that was moved to the left page is
    // reported even though it still exists in the book.
    for (const char* button : {"career", "survival", "scores", "settings", "help", "quit"})
        need(static_cast<bool>(
                 FindNamed(book.find_child_by_attribute("element", "name", "right_page"), button)),
             std::string("main_menu_dlg/right_page/") + button);
    // The heroine stands on the left page: a turn raises the page over the menu's own parts.
    for (const char* child : {"girl_photo", "url_btn", "girl_front"})
        need(
            static_cast<bool>(FindNamed(book.find_child_by_attribute("element", "name", "left_page"), child)),
            std::string("main_menu_dlg/left_page/") + child);
    // The profile panel is a second spread of the same menu, so it shares f_pages and f_cover with
    // the book. If one of those is absent, it is listed once for each spread.
    const pugi::xml_node panel = menu.find_child_by_attribute("element", "name", "select_profile");
    spread(menu, panel, "select_profile");
    for (const char* child : {"create", "select", "delete", "list"})
        need(static_cast<bool>(
                 FindNamed(panel.find_child_by_attribute("element", "name", "left_page"), child)),
             std::string("select_profile/left_page/") + child);
    // This is create_profile2, a different element from the create_profile required above. The
    // three parts must be its direct children.
    const pugi::xml_node names = FindNamed(menu, "create_profile2");
    for (const char* child : {"cancel", "create", "entername_text"})
        need(static_cast<bool>(names.find_child_by_attribute("element", "name", child)),
             std::string("create_profile2/") + child);

    const pugi::xml_node help = docs.Dialog("help");
    // Without this check a help dialog with no pages would pass, because the loop below would have
    // nothing to examine.
    need(CountChildren(help, "page_") > 0, "help pages");
    // Walks whatever pages the data holds, so a new page is covered without a change here.
    // Elements such as prev_btn do not contain page_ and are passed over.
    for (pugi::xml_node page : help.children("element"))
        if (std::string(page.attribute("name").value()).find("page_") != std::string::npos)
            spread(help, page, std::string("help/") + page.attribute("name").value());
    for (const char* child : {"prev_btn", "next_btn", "close"})
        need(static_cast<bool>(help.find_child_by_attribute("element", "name", child)),
             std::string("help/") + child);

    const pugi::xml_node scores = docs.Dialog("hiscores");
    need(static_cast<bool>(scores.find_child_by_attribute("element", "name", "close")), "hiscores/close");
    const pugi::xml_node table = scores.find_child_by_attribute("element", "name", "hiscores_dlg");
    spread(scores, table, "hiscores_dlg");
    // Fourteen rows, two sides and two kinds make 56 names. The pairs are deduced as two plain
    // character pointers, which lets both stand in one list although the page names differ in
    // length.
    for (int row = 0; row < 14; ++row)
        for (const auto& [side, number] : {std::pair{"left_page", "0"}, std::pair{"right_page", "1"}})
            for (const char* what : {"line", "score"}) {
                // The side digit comes first and the row follows without padding: row 3 on the
                // left gives line03 and score03, row 13 on the right gives line113 and score113.
                const std::string name = what + std::string(number) + std::to_string(row);
                need(static_cast<bool>(
                         FindNamed(table.find_child_by_attribute("element", "name", side), name)),
                     std::string("hiscores_dlg/") + side + "/" + name);
            }
    for (const char* texture : {"pages_f", "pages_b"})
        need(docs.textures.count(texture) > 0, std::string("texture ") + texture);
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

// Both debriefing panels: the buttons (the failure's only plays the day again), the medals of the five tasks
// with their hint labels and texts, the failure's cause line, and the story of every day.
TEST(DataReferences, TheDebriefingsHoldEveryNamedPart)
{
    const Documents docs;
    std::vector<std::string> missing;
    auto need = [&](bool present, const std::string& what) {
        if (!present)
            missing.push_back(what);
    };
    // Both panels are held to the same set of children; what only one of them needs is checked
    // after the loop.
    for (const char* name : {"debriefing_dialog", "debriefing_dialog_fail"}) {
        const pugi::xml_node panel = docs.Dialog(name);
        need(static_cast<bool>(panel), std::string("dialog ") + name);
        for (const char* child : {"menu", "replay", "label_achiev", "label_achiev_about"})
            need(static_cast<bool>(FindNamed(panel, child)), std::string(name) + "/" + child);
        // Five tasks in three forms make 15 medals per panel, from achiev_flash_active to
        // achiev_mega_active_ghost.
        for (const char* task : {"flash", "clean", "expert", "match", "mega"})
            for (const char* form : {"_active", "_inactive", "_active_ghost"}) {
                const std::string medal = std::string("achiev_") + task + form;
                need(static_cast<bool>(FindNamed(panel, medal)), std::string(name) + "/" + medal);
            }
    }
    // The start button is required of this panel alone, and level_outro_text of the failure panel
    // alone, which is why neither belongs in the shared loop.
    need(static_cast<bool>(FindNamed(docs.Dialog("debriefing_dialog"), "start")), "debriefing_dialog/start");
    need(static_cast<bool>(FindNamed(docs.Dialog("debriefing_dialog_fail"), "level_outro_text")),
         "debriefing_dialog_fail/level_outro_text");
    // A lost day offers one way on, playing it again: no second button that does the same.
    EXPECT_FALSE(FindNamed(docs.Dialog("debriefing_dialog_fail"), "start"));
    // The text ids spell one task mach where the medal elements say match, so this list cannot be
    // shared with the one above. The empty form is the id without a suffix, as in
    // mn00_achiev_flash.
    for (const char* task : {"flash", "clean", "expert", "mach", "mega"})
        for (const char* form : {"", "_active", "_inactive"}) {
            const std::string id = std::string("mn00_achiev_") + task + form;
            need(docs.texts.count(id) > 0, "text " + id);
        }
    // These ids carry no padding: level 7 is breif_l7 here, while the briefing text of the same
    // level is breif_text_l07.
    for (int level = 1; level <= 59; ++level)
        need(docs.texts.count("breif_l" + std::to_string(level)) > 0, "text breif_l" + std::to_string(level));
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

// The career map and the survival chooser: the children both screens bind on their spreads,
// the page-turn parts every book screen needs, and the pictures and texts the career map looks
// up by format (a photo per cafe, a picture and a story per day, the newest day's own).
TEST(DataReferences, TheCareerMapAndSurvivalChooserHoldEveryNamedPart)
{
    const Documents docs;
    std::vector<std::string> missing;
    auto need = [&](bool present, const std::string& what) {
        if (!present)
            missing.push_back(what);
    };
    // A direct child, as the screens look them up.
    auto child = [](pugi::xml_node node, const std::string& name) {
        return node.find_child_by_attribute("element", "name", name.c_str());
    };
    // Shared by all the formatted names of this test. Each value has to be used or copied into a
    // string before the next one is written.
    char id[32];

    const pugi::xml_node career = docs.Dialog("career_menu");
    need(static_cast<bool>(career), "dialog career_menu");
    for (const char* name :
         {"career_dlg", "career_dlg_fake", "pages", "cafe1_button", "cafe2_button", "cafe3_button",
          "cafe1_text_big", "cafe2_text_big", "cafe3_text_big", "reset_button", "current_day"})
        need(static_cast<bool>(child(career, name)), std::string("career_menu/") + name);
    // Kept outside the loop because both spreads carry the same five medals on their right page.
    const char* medals[] = {"achiev_flash_active", "achiev_clean_active", "achiev_expert_active",
                            "achiev_match_active", "achiev_mega_active"};
    for (const char* page : {"career_dlg", "career_dlg_fake"}) {
        // Compared as a string, since comparing the two pointers would not compare the text. The
        // copy is excused from the back button, the day buttons and four names on the right page;
        // everything else is required of both spreads.
        const bool copy = std::string(page) == "career_dlg_fake";
        const pugi::xml_node left = child(child(career, page), "left_page");
        const pugi::xml_node right = child(child(career, page), "right_page");
        const std::string at = std::string("career_menu/") + page;
        // Each half is then searched on its own, so when one is absent this entry is followed by
        // one for every name expected on it.
        need(left && right, at + " with left_page and right_page");
        std::vector<std::string> leftNames = {"photo_cafe", "day_mark"};
        if (!copy)
            leftNames.push_back("back_button");
        // Day 7 gives goal_07, expert_07, day_text_07 and day_button_07. With the three single
        // names career_dlg needs 99 children on its left page; the copy, without buttons, needs
        // 74.
        for (int day = 1; day <= 24; ++day) {
            for (const char* format : {"goal_%02d", "expert_%02d", "day_text_%02d", "day_button_%02d"}) {
                if (copy && std::string(format) == "day_button_%02d")
                    continue;
                std::snprintf(id, sizeof id, format, day);
                // The string made here copies the buffer, so the next name can overwrite it.
                leftNames.push_back(id);
            }
        }
        for (const std::string& name : leftNames)
            need(static_cast<bool>(child(left, name)), at + "/left_page/" + name);
        std::vector<std::string> rightNames = {"photo_briefing"};
        // Ten names are required on the right page of career_dlg and six on that of the copy, the
        // medals included in both.
        if (!copy)
            rightNames.insert(rightNames.end(),
                              {"restart_button", "play_button", "brief_debrief", "score_points"});
        rightNames.insert(rightNames.end(), std::begin(medals), std::end(medals));
        for (const std::string& name : rightNames)
            need(static_cast<bool>(child(right, name)), at + "/right_page/" + name);
    }
    // The marks answer the messages the map sends them.
    const pugi::xml_node marks = child(child(career, "career_dlg"), "left_page");
    for (int day = 1; day <= 24; ++day)
        for (const char* format : {"goal_%02d", "expert_%02d"}) {
            std::snprintf(id, sizeof id, format, day);
            // The mark names its effect in an attribute, and the effect is then found by that name
            // in the effect document. So renaming an effect means changing the marks that refer to
            // it as well.
            const std::string effect = child(marks, id).attribute("effect").value();
            pugi::xml_node found =
                docs.effect.child("effects").find_child_by_attribute("effect", "name", effect.c_str());
            // If the effect itself is not found, both messages are reported, so two entries for
            // one mark point to the effect name and not to its messages.
            for (const char* message : {"onshow", "onleveldone"})
                need(static_cast<bool>(
                         found.child("messages").find_child_by_attribute("message", "name", message)),
                     std::string(id) + " answers " + message);
        }

    const pugi::xml_node survival = docs.Dialog("survival_menu");
    need(static_cast<bool>(survival), "dialog survival_menu");
    const pugi::xml_node page = child(survival, "survival_dlg");
    need(static_cast<bool>(page), "survival_menu/survival_dlg");
    for (int cafe = 1; cafe <= 3; ++cafe) {
        // The digit is unpadded: cafe 2 needs cafe2_button, cafe2_text and cafe2_small_photo on
        // the left page, and cafe2_head, cafe2_desc and cafe2_photo on the right.
        const std::string n = std::to_string(cafe);
        for (const std::string& name :
             {"cafe" + n + "_button", "cafe" + n + "_text", "cafe" + n + "_small_photo"})
            need(static_cast<bool>(child(child(page, "left_page"), name)), "survival_dlg/left_page/" + name);
        for (const std::string& name : {"cafe" + n + "_head", "cafe" + n + "_desc", "cafe" + n + "_photo"})
            need(static_cast<bool>(child(child(page, "right_page"), name)),
                 "survival_dlg/right_page/" + name);
    }
    for (const char* name : {"cancel_button", "play_button"})
        need(static_cast<bool>(child(child(page, "right_page"), name)),
             std::string("survival_dlg/right_page/") + name);

    // What the page turn looks up beside the page it turns.
    for (const pugi::xml_node& screen : {career, survival})
        for (const char* name : {"f_pages", "f_cover"})
            need(static_cast<bool>(child(screen, name)),
                 std::string(screen.attribute("name").value()) + "/" + name);
    // The list holds cafe_01 and the loop after it asks for cafe_1, cafe_2 and cafe_3. These are
    // different keys, and the data must hold both spellings.
    for (const char* texture : {"pages_f", "pages_b", "briefing_00", "briefing_qq", "cafe_01"})
        need(docs.textures.count(texture) > 0, std::string("texture ") + texture);
    for (int cafe = 1; cafe <= 3; ++cafe)
        need(docs.textures.count("cafe_" + std::to_string(cafe)) > 0, "texture cafe_" + std::to_string(cafe));
    // Padded to two digits, so level 7 needs briefing_07. The numbers start at 1 because
    // briefing_00 is in the list above.
    for (int level = 1; level <= 59; ++level) {
        std::snprintf(id, sizeof id, "briefing_%02d", level);
        need(docs.textures.count(id) > 0, std::string("texture ") + id);
    }
    need(docs.texts.count("breif_qq") > 0, "text breif_qq");
    need(docs.sounds.count("briefing_show") > 0, "sound briefing_show");
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

// The career's cutscenes: every name a level gives resolves, the first day opens with one, each
// new cafe's first day too, and the last day ends with one.
TEST(DataReferences, TheCareerHasItsCutscenes)
{
    const Documents docs;
    // Gathered before the levels are walked, so that each name a level gives can be checked
    // against the full set.
    std::set<std::string> cutscenes;
    for (pugi::xml_node comix : docs.comix.child("comixes").children("comix"))
        cutscenes.insert(comix.attribute("name").value());
    std::vector<std::string> faults;
    // Keyed by level number and kept in ascending order by the map; the check of the last day
    // relies on that order.
    std::map<int, std::string> opening, ending;
    std::map<int, int> firstDay; // cafe -> its first career level
    for (const auto& level : AllLevels()) {
        const pugi::xml_node node = level->Level();
        // An absent attribute reads as an empty string and is accepted here, since a level may do
        // without a cutscene. Only a name that is given must resolve.
        for (const char* attribute : {"onstart_comix", "onfinish_comix"})
            if (const char* name = node.attribute(attribute).value(); *name && !cutscenes.count(name))
                faults.push_back(level->name + " " + attribute + " names the unknown cutscene " + name);
        // Placed after the name check on purpose: survival levels must also name known cutscenes,
        // but they take no part in the rules about first and last days.
        if (level->survival)
            continue;
        opening[level->number] = node.attribute("onstart_comix").value();
        ending[level->number] = node.attribute("onfinish_comix").value();
        // Keeps the lowest number seen for each cafe, whatever order the levels come in: 9, 8, 10
        // leaves 8. The count test comes first, so the subscript never creates an entry of 0 that
        // would beat every real day.
        if (!firstDay.count(level->cafe) || level->number < firstDay[level->cafe])
            firstDay[level->cafe] = level->number;
    }
    // Each day found here was stored in opening during the same pass, so the subscript finds an
    // existing entry and adds none.
    for (const auto& [cafe, day] : firstDay)
        if (opening[day].empty())
            faults.push_back("cafe " + std::to_string(cafe) + " opens without a cutscene");
    // The emptiness test must come first, because an empty map has no last element to read. The
    // last element belongs to the highest career level number.
    if (ending.empty() || ending.rbegin()->second.empty())
        faults.push_back("the last career day ends without a cutscene");
    // Guards the loop over firstDay: a cafe without any career level would not appear there and so
    // would raise no fault.
    EXPECT_EQ(firstDay.size(), 3u);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

} // namespace
} // namespace DataTest
