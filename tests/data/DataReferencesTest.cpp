/*
 * Checks the generated game data against itself: names used in one document must be defined in
 * another, files must exist, and values must keep their formats. Each test loads the documents
 * anew, walks the XML, and collects every failure as a string in a local list, which one closing
 * expectation requires to be empty, so a single run shows all the faults. Control goes from the
 * plain documents (ui, cfg, effect, comix) to the levels, whose objects drive the upgrade and
 * animation checks. The animation test keeps its parsed files in a shared cache, and it must
 * gather a level's skins and product codes before it can work out which clips that level's parts
 * need.
 */
#include "game/ui/AnimClipFile.h"
#include "tests/data/DataDocuments.h"
#include "tests/data/DataLevels.h"
#include "tools/mkdata/PngWriter.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace DataTest {
namespace {

// Every name the effect document may bind a control or a call message to.
const std::set<std::string> kEffectFunctions = {"EffectBlinkHP",
                                                "EffectBlinkHPOff",
                                                "EffectScaleZero",
                                                "EffectScaleUpRecoil",
                                                "EffectScalePulse",
                                                "EffectScaleDownToOne",
                                                "EffectScaleDown",
                                                "EffectFadeIn",
                                                "EffectFadeOut",
                                                "EffectFadeOne",
                                                "EffectFadeZero",
                                                "EffectJumpUp",
                                                "EffectSlideUpAccel",
                                                "EffectSlideFromBottomDecel",
                                                "EffectShake",
                                                "EffectSetCheckmarkScalepoint",
                                                "EffectSetCashBonusColor",
                                                "EffectSetCashPenaltyColor",
                                                "EffectSetChainColor",
                                                "EffectSetCashPenaltyOffset",
                                                "UpgradeEffectBlink",
                                                "WindowFadeOut",
                                                "WindowReset",
                                                "EffectItemShow",
                                                "DlgShow",
                                                "EffectItemHide",
                                                "DlgHide",
                                                "DlgReset",
                                                "DlgScaleUpRecoil",
                                                "DlgScaleUpEaseOut",
                                                "DlgSmallScaleUpAccel",
                                                "DlgSmallScaleDownAccel",
                                                "DlgBigScaleDownAccel",
                                                "DlgStampSplash",
                                                "DlgFadeIn",
                                                "DlgFadeOut",
                                                "DlgSetAlpha0",
                                                "DlgSetAlpha1",
                                                "DlgSetRandomScale",
                                                "DlgUpgradeBtnBlink",
                                                "DlgTypeIn",
                                                "EffectUIScaleUp",
                                                "EffectSlideUpUI",
                                                "DlgSetCenterScalePoint",
                                                "DlgShiftDown",
                                                "DlgShiftToRight",
                                                "DlgShiftDownAccel",
                                                "DlgSlideDownAccel",
                                                "DlgSlideDownAccel485",
                                                "DlgSlideFromBottomAccel",
                                                "DlgSlideFromBottomAccel485",
                                                "DlgSlideRightAccel",
                                                "DlgSlideFromLeftAccel",
                                                "DlgSlideLeftAccel",
                                                "DlgSlideFromRightAccel",
                                                "DlgSlideUp20",
                                                "DlgSlideDown20",
                                                "DlgSlideFromLeftAccel400",
                                                "DlgSlideLeftAccel400",
                                                "DlgSlideFromLeftAccel400M",
                                                "DlgSlideLeftAccel400M",
                                                "DlgSlideRightAccelGirl",
                                                "DlgSlideFromRightAccelGirl",
                                                "SparklingStar",
                                                "Rotate360",
                                                "DlgSetRandomRotation",
                                                "FuncOnGoalExpertPSEffect",
                                                "FuncOnWorkerWorkingPSEffect",
                                                "RenderPSFunc",
                                                "StopPSFunc",
                                                "WidgetsLock",
                                                "WidgetsUnlock"};

// A product code of four digits ("0600", "0706"), as opposed to a special dish such as "super".
bool IsProductCode(const std::string& code)
{
    // The length is tested first, so a string of any other length fails whatever it holds: "super"
    // has five characters, and "06a0" has four but is stopped by its letter. Code that cuts a
    // product code into two halves of two digits relies on this.
    return code.size() == 4 && code.find_first_not_of("0123456789") == std::string::npos;
}

// Walks every "element" below node (dialogs nest), calling visit with the element and the
// dialog path it lies in.
void ForEachElement(pugi::xml_node node, const std::string& path,
                    const std::function<void(pugi::xml_node, const std::string&)>& visit)
{
    // Only direct children are visited at each level and the recursion reaches the deeper ones, so
    // a parent is reported before its children. An element without a name still adds a slash to
    // the path, because pugixml gives an empty string for a missing attribute.
    for (pugi::xml_node element : node.children("element")) {
        const std::string where = path + "/" + element.attribute("name").value();
        visit(element, where);
        ForEachElement(element, where, visit);
    }
}

TEST(DataReferences, TheFunctionTableHasEveryExportedName)
{
    // The table is a set, so a name typed twice would collapse into one entry and make the count
    // fall short. Adding or removing a function means changing this number as well.
    EXPECT_EQ(kEffectFunctions.size(), 72u);
}

// Every name one document uses and another defines resolves; the test lists every dangling
// name, not only the first.
TEST(DataReferences, EveryCrossDocumentNameResolves)
{
    const Documents docs;
    std::vector<std::string> dangling;
    // Records a failed condition and carries on, where an assertion would end the test at the
    // first one. The description is built whether or not the condition holds, so its arguments
    // must be valid in both cases.
    auto need = [&](bool present, const std::string& what) {
        if (!present)
            dangling.push_back(what);
    };
    const pugi::xml_node uiRoot = docs.ui.child("root");

    for (pugi::xml_node entry : uiRoot.children("texture"))
        need(GeneratedFileExists(entry.attribute("file").value()),
             std::string("texture ") + entry.attribute("id").value() + " file " +
                 entry.attribute("file").value());
    // Only fonts of type "Image" are checked for a descriptor file; for the other types the face
    // is not looked up on disk.
    for (pugi::xml_node entry : uiRoot.children("font"))
        if (std::string(entry.attribute("type").value()) == "Image")
            need(GeneratedFileExists(entry.attribute("face").value()),
                 std::string("font ") + entry.attribute("name").value() + " descriptor " +
                     entry.attribute("face").value());
    for (pugi::xml_node entry : uiRoot.children("cursors"))
        need(docs.textures.count(entry.attribute("image").value()) > 0,
             std::string("cursor image ") + entry.attribute("image").value());

    // The walk starts at the root with an empty path, so a reported place reads like
    // "/dialogbox_2button/btn_yes". Label, effect and sounds are optional: a missing attribute and
    // an empty one both read as an empty string and are skipped.
    ForEachElement(uiRoot, "", [&](pugi::xml_node element, const std::string& where) {
        if (const char* label = element.attribute("label").value(); *label)
            need(docs.texts.count(label) > 0, where + " label " + label);
        if (const char* effect = element.attribute("effect").value(); *effect)
            need(docs.effects.count(effect) > 0, where + " effect " + effect);
        for (const char* sound : {"snd_hover", "snd_click"})
            if (const char* name = element.attribute(sound).value(); *name)
                need(docs.sounds.count(name) > 0, where + " " + sound + " " + name);
        // An element may hold several textures, and each is either still or animated. The fps
        // value decides: absent or 0 means the id is itself a texture name, anything else means
        // the id is a stem to be numbered.
        for (pugi::xml_node texture : element.children("texture")) {
            const std::string id = texture.attribute("texture").value();
            const int fps = texture.attribute("fps").as_int(0);
            const int count = texture.attribute("count").as_int(1);
            if (fps == 0) {
                need(docs.textures.count(id) > 0, where + " texture " + id);
            } else {
                // Frames count from 0 with at least two digits, so id "coin" with count 3 needs
                // coin00, coin01 and coin02. Without a count attribute just frame 00 is needed,
                // and a count of 0 asks for nothing.
                for (int frame = 0; frame < count; ++frame) {
                    char name[160];
                    std::snprintf(name, sizeof name, "%s%02d", id.c_str(), frame);
                    need(docs.textures.count(name) > 0, where + " texture frame " + name);
                }
            }
        }
        // The font is not optional here: a textattr without one looks up the empty name instead of
        // being skipped.
        for (pugi::xml_node attr : element.children("textattr"))
            need(docs.fonts.count(attr.attribute("font").value()) > 0,
                 where + " font " + attr.attribute("font").value());
    });

    const pugi::xml_node cfgRoot = docs.cfg.child("root");
    for (pugi::xml_node sound : cfgRoot.child("sounds").children("sound"))
        need(GeneratedFileExists(sound.attribute("path").value()),
             std::string("sound ") + sound.attribute("name").value() + " file " +
                 sound.attribute("path").value());
    for (pugi::xml_node stream : cfgRoot.child("music").children("stream"))
        for (pugi::xml_node track : stream.children("track"))
            need(GeneratedFileExists(track.attribute("path").value()),
                 std::string("stream ") + stream.attribute("name").value() + " track " +
                     track.attribute("path").value());

    const pugi::xml_node effects = docs.effect.child("effects");
    // The functions whose parameters are declared are held to the same table as those bound by
    // controls and calls, so a declaration for an unknown function is reported too.
    for (pugi::xml_node function : effects.child("callback_params").children("function"))
        need(kEffectFunctions.count(function.attribute("name").value()) > 0,
             std::string("declared parameters of ") + function.attribute("name").value());
    for (pugi::xml_node effect : effects.children("effect")) {
        const std::string name = effect.attribute("name").value();
        // Made afresh for each effect, since a message may refer only to a timer of its own
        // effect. The timers are gathered before the messages are read, so their order in the
        // document does not matter.
        std::set<std::string> timers;
        for (pugi::xml_node timer : effect.child("timers").children("timer")) {
            timers.insert(timer.attribute("name").value());
            for (pugi::xml_node control : timer.children("control"))
                need(kEffectFunctions.count(control.attribute("function").value()) > 0,
                     "effect " + name + " function " + control.attribute("function").value());
        }
        for (pugi::xml_node message : effect.child("messages").children("message")) {
            const std::string target = message.attribute("timer_id").value();
            // The timer_id attribute has two meanings: under the command "call" it holds a
            // function name, under any other command it holds a timer name. Looking it up in the
            // wrong set would report good messages as dangling.
            if (std::string(message.attribute("command").value()) == "call")
                need(kEffectFunctions.count(target) > 0, "effect " + name + " call " + target);
            else
                need(timers.count(target) > 0, "effect " + name + " timer " + target);
        }
    }
    EXPECT_TRUE(dangling.empty()) << ::testing::PrintToString(dangling);
}

// Every cutscene's pictures lie in its atlas pack (whose pages hold every entry) or on disk;
// its texts, fonts, sounds, music, objects and groups resolve.
TEST(DataReferences, EveryCutsceneResolves)
{
    const Documents docs;
    std::vector<std::string> dangling;
    auto need = [&](bool present, const std::string& what) {
        if (!present)
            dangling.push_back(what);
    };
    // Number of tracks in each music stream, by stream name. The cutscene check needs the count
    // and not only the name, because a cutscene's music must be a stream of exactly one track.
    std::map<std::string, int> trackCounts;
    for (pugi::xml_node stream : docs.cfg.child("root").child("music").children("stream"))
        trackCounts[stream.attribute("name").value()] =
            static_cast<int>(std::distance(stream.children("track").begin(), stream.children("track").end()));
    int cutscenes = 0;
    for (pugi::xml_node comix : docs.comix.child("comixes").children("comix")) {
        ++cutscenes;
        const std::string name = comix.attribute("name").value();
        // Stays empty for a cutscene without an atlas pack, in which case its pictures have to be
        // found on disk.
        std::set<std::string> atlasNames;
        if (const char* pack = comix.attribute("atlaspack").value(); *pack) {
            pugi::xml_document index;
            // An index that fails to load is reported once and leaves an empty document. The page
            // count is then 0 and there are no entries, so the loops below do nothing and the
            // cutscene's pictures are sought on disk.
            need(static_cast<bool>(
                     index.load_file(GeneratedFile(std::string(pack) + "_atlaspack.xml").c_str())),
                 name + " atlas index " + pack);
            const pugi::xml_node content = index.child("atlas_content");
            const int pages = content.attribute("atlas_count").as_int();
            std::vector<std::pair<int, int>> sizes;
            for (int page = 0; page < pages; ++page) {
                // Pages are numbered from 0 with two digits, so a pack of two pages is read from
                // the pack name plus "_00.png" and "_01.png".
                char suffix[32];
                std::snprintf(suffix, sizeof suffix, "_%02d.png", page);
                const std::string bytes = ReadFile(GeneratedFile(std::string(pack) + suffix));
                Mkdata::Picture picture;
                need(Mkdata::DecodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()), picture),
                     name + " atlas page " + std::to_string(page));
                // A size is added even when the page did not decode. This keeps the list as long
                // as the page count, so indexing it by any page below that count stays in range.
                sizes.emplace_back(picture.width, picture.height);
            }
            for (pugi::xml_node image : content.children("image")) {
                const std::string entry = image.attribute("name").value();
                atlasNames.insert(entry);
                // A missing page number becomes -1, which fails the first test below. The order of
                // the conditions matters: the page must be known to lie in range before it is used
                // as an index into the sizes.
                const int page = image.attribute("atlas").as_int(-1);
                // Edges are exclusive, so an entry may touch the border: atlasX 100 with W 28 ends
                // at 128 and fits a page 128 wide, while W 29 does not. The last condition
                // compares the offset plus the width with the width of the original picture.
                const bool inside =
                    page >= 0 && page < pages &&
                    image.attribute("atlasX").as_int() + image.attribute("W").as_int() <= sizes[page].first &&
                    image.attribute("atlasY").as_int() + image.attribute("H").as_int() <=
                        sizes[page].second &&
                    image.attribute("offsetX").as_int() + image.attribute("W").as_int() <=
                        image.attribute("origW").as_int();
                need(inside, name + " atlas entry " + entry + " outside its page or frame");
            }
        }
        // Takes its argument by value because it rewrites it: backslashes become slashes and
        // letters become small, so "Comix\Page1.PNG" is looked up as "comix/page1.png". Atlas
        // names were stored exactly as the index spells them, so they match only if they already
        // have that form.
        auto resolves = [&](std::string file) {
            std::replace(file.begin(), file.end(), '\\', '/');
            // The parameter is an unsigned char because tolower is undefined for negative values,
            // which a plain char can hold for bytes above 127.
            std::transform(file.begin(), file.end(), file.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            return atlasNames.count(file) > 0 || GeneratedFileExists(file);
        };
        // Filled completely before the groups and episodes are read, as both refer to objects by
        // name. The insert also reveals duplicates: it returns false for a name already present.
        std::set<std::string> objects;
        for (pugi::xml_node object : comix.child("objects").children("object")) {
            const std::string type = object.attribute("type").value();
            const std::string objectName = object.attribute("name").value();
            need(objects.insert(objectName).second, name + " object named twice: " + objectName);
            if (type == "pic")
                need(resolves(object.attribute("file").value()),
                     name + " picture " + object.attribute("file").value());
            if (type == "text") {
                need(docs.texts.count(object.attribute("string_id").value()) > 0,
                     name + " text " + object.attribute("string_id").value());
                need(docs.fonts.count(object.attribute("font").value()) > 0,
                     name + " font " + object.attribute("font").value());
            }
            if (type == "sound")
                need(docs.sounds.count(object.attribute("sound_id").value()) > 0,
                     name + " sound " + object.attribute("sound_id").value());
            // Looking up an unknown stream with [] adds it with a count of 0, so a missing stream
            // fails this test in the same way as one with two tracks.
            if (type == "music")
                need(trackCounts[object.attribute("sound_id").value()] == 1,
                     name + " music stream of one track " + object.attribute("sound_id").value());
        }
        // Groups are gathered with their members checked on the way, and must be complete before
        // the actors below look them up.
        std::set<std::string> groups;
        for (pugi::xml_node group : comix.child("objectGroups").children("group")) {
            groups.insert(group.attribute("name").value());
            for (pugi::xml_node member : group.children("object"))
                need(objects.count(member.attribute("name").value()) > 0,
                     name + " group member " + member.attribute("name").value());
        }
        for (pugi::xml_node episode : comix.child("episodes").children("episode"))
            for (pugi::xml_node actor : episode.children("actor")) {
                // An actor names either an object or a group. The object wins if it is given; with
                // no object the group must exist, so an actor with neither is looked up as a group
                // with an empty name.
                if (const char* object = actor.attribute("object").value(); *object)
                    need(objects.count(object) > 0, name + " actor object " + object);
                else
                    need(groups.count(actor.attribute("group").value()) > 0,
                         name + " actor group " + actor.attribute("group").value());
            }
    }
    // Without this, a document that failed to load or had no cutscenes would pass, since the loop
    // would find nothing to report.
    EXPECT_GT(cutscenes, 0);
    // The search covers the direct children of the dialog only, so a button nested in a deeper
    // element does not satisfy it.
    const pugi::xml_node player = docs.Dialog("comix_ui");
    need(static_cast<bool>(player.find_child_by_attribute("element", "type", "ktbutton")),
         "comix_ui with a button");
    EXPECT_TRUE(dangling.empty()) << ::testing::PrintToString(dangling);
}

// The names the game looks up by a literal or a literal format, each present.
TEST(DataReferences, EveryLiteralNameTheGameLooksUpIsPresent)
{
    const Documents docs;
    std::vector<std::string> missing;
    auto need = [&](bool present, const std::string& what) {
        if (!present)
            missing.push_back(what);
    };
    // These names do not come from another document, so the cross-document tests would not notice
    // if one were removed. The lists here have to be kept in step with the names used in the
    // game's code.
    need(docs.texts.count("app_title") > 0, "text app_title");
    for (const char* stream : {"main_menu", "level1", "level2", "level3"})
        need(docs.streams.count(stream) > 0, std::string("stream ") + stream);
    for (const char* mode : {"normal", "active"})
        need(docs.cursorModes.count(mode) > 0, std::string("cursor mode ") + mode);
    need(docs.effects.count("KtAnimController") > 0, "effect KtAnimController");
    for (const char* sound : {"click",
                              "window_open",
                              "task_complete",
                              "briefing_show",
                              "good_debriefing_show",
                              "bad_debriefing_show",
                              "debriefing_awards",
                              "goal",
                              "expert",
                              "client_spawn",
                              "client_ready",
                              "client_positiv",
                              "client_negativ",
                              "client_scandal",
                              "boss_steps",
                              "boss_take_item",
                              "take_brush",
                              "make_trash",
                              "worker_finish",
                              "worker_broke",
                              "worker_clean",
                              "minigame_coin",
                              "minigame_happy",
                              "minigame_clean",
                              "minigame_ice",
                              "minigame_hit",
                              "minigame_momentready",
                              "sndvol_slider"})
        need(docs.sounds.count(sound) > 0, std::string("sound ") + sound);

    // A dialog and the child elements that must lie directly in it. An empty list of children asks
    // only that the dialog itself exists.
    struct Box
    {
        const char* dialog;
        std::vector<const char*> children;
    };
    const Box boxes[] = {
        {"dialogbox_2button", {"btn_yes", "btn_no", "text1", "text2", "icon"}},
        {"dialogbox_1button", {"btn_yes", "text1", "text2", "icon"}},
        {"splash", {}},
        {"load_screen", {}},
        {"global_bkg", {}},
        {"menu_bg", {}},
    };
    for (const Box& box : boxes) {
        // If the dialog is missing this is a null node, and searching a null pugixml node gives
        // another null node. The dialog and each of its children are then all reported, without a
        // crash.
        const pugi::xml_node dialog = docs.Dialog(box.dialog);
        need(static_cast<bool>(dialog), std::string("dialog ") + box.dialog);
        for (const char* child : box.children)
            need(static_cast<bool>(dialog.find_child_by_attribute("element", "name", child)),
                 std::string(box.dialog) + "/" + child);
    }
    // Three textures of the same element are told apart by their id, so the id is checked here and
    // not the texture name.
    const pugi::xml_node loadScreen = docs.Dialog("load_screen");
    for (const char* id : {"normal", "normal2", "normal3"})
        need(static_cast<bool>(loadScreen.find_child_by_attribute("texture", "id", id)),
             std::string("load_screen texture ") + id);

    // The question keys: an icon and the texts of each.
    const std::pair<const char*, bool> keys[] = {{"quit", true},    {"restlvl", true},   {"exitmenu", true},
                                                 {"delprof", true}, {"userexist", true}, {"delcareer", true},
                                                 {"upgrade", false}};
    // The key is the common ending of a family of names. For "quit" these are db01_icon_quit,
    // db01_text1_quit, db01_text2_quit, db01_btnyes_quit and, because its flag is true,
    // db01_btnno_quit. For "upgrade" the flag is false and no text for the second button is asked
    // for.
    for (const auto& [key, twoButtons] : keys) {
        const std::string k = key;
        need(docs.textures.count("db01_icon_" + k) > 0, "texture db01_icon_" + k);
        for (const char* text : {"db01_text1_", "db01_text2_", "db01_btnyes_"})
            need(docs.texts.count(text + k) > 0, std::string("text ") + text + k);
        if (twoButtons)
            need(docs.texts.count("db01_btnno_" + k) > 0, "text db01_btnno_" + k);
    }
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

// Every text is real English: no empty text, no leftover placeholder, no unmatched '%'.
TEST(DataReferences, TextsAreWrittenOut)
{
    const Documents docs;
    std::vector<std::string> bad;
    for (const auto& [id, text] : docs.texts) {
        const bool placeholder = text.empty() || text.find("TODO") != std::string::npos ||
                                 text.find("xxx") != std::string::npos ||
                                 text.find("${") != std::string::npos;
        // Tests whether the number of percent signs in the whole text is even. "100%%" has two and
        // passes, "100%" has one and is reported.
        if (placeholder || std::count(text.begin(), text.end(), '%') % 2 != 0)
            bad.push_back(id + ": '" + text + "'");
    }
    EXPECT_TRUE(bad.empty()) << ::testing::PrintToString(bad);
}

// The documents keep the formats the readers expect: booleans as 1 or 0, ui colours as eight
// hex digits, every show or hide effect setting the visibility itself.
TEST(DataReferences, DocumentsKeepTheirValueFormats)
{
    const Documents docs;
    std::vector<std::string> bad;
    // Looks at every element of a document, at any depth, for the named attributes. An absent
    // attribute is accepted; a present one must be exactly "0" or "1", so "true" or an empty value
    // is reported. The file name serves only to label the fault.
    auto checkBooleans = [&](const pugi::xml_document& document, const char* file,
                             std::initializer_list<const char*> names) {
        for (pugi::xpath_node found : document.select_nodes("//*")) {
            for (const char* name : names) {
                const pugi::xml_attribute attribute = found.node().attribute(name);
                if (attribute && std::string(attribute.value()) != "0" &&
                    std::string(attribute.value()) != "1")
                    bad.push_back(std::string(file) + " " + found.node().name() + " " + name + "=" +
                                  attribute.value());
            }
        }
    };
    checkBooleans(docs.ui, "ui.xml",
                  {"visible", "modal", "has_alpha", "mousevisible", "bold", "italic", "underline", "oneshot",
                   "clickhide"});
    checkBooleans(docs.cfg, "cfg.xml", {"loop"});
    checkBooleans(docs.effect, "effect.xml", {"active"});
    // The three colours are optional, but one that is present must have all eight digits: "ffffff"
    // is reported for its length and "0xffffff" for its x.
    for (pugi::xpath_node found : docs.ui.select_nodes("//textattr"))
        for (const char* name : {"color", "hcolor", "dcolor"})
            if (const pugi::xml_attribute colour = found.node().attribute(name)) {
                const std::string value = colour.value();
                if (value.size() != 8 ||
                    value.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                    bad.push_back(std::string("ui.xml colour ") + name + "=" + value);
            }
    for (pugi::xml_node effect : docs.effect.child("effects").children("effect")) {
        // A dialog shows itself with DlgShow, an item or part with EffectItemShow (the same
        // call on the owner); likewise for hiding.
        const std::set<std::string> showers = {"DlgShow", "EffectItemShow"};
        // Both sets live for one pass of the effect loop, and the list below points at them
        // instead of copying, so they must be declared outside the inner loop.
        const std::set<std::string> hiders = {"DlgHide", "EffectItemHide"};
        // Runs the same check twice, pairing "onshow" with the functions that show and "onhide"
        // with those that hide.
        for (const auto& [message, functions] :
             {std::pair{"onshow", &showers}, std::pair{"onhide", &hiders}}) {
            // The first flag says that the effect handles this message at all, the second that
            // some handler changes the visibility. One effect may have several entries for the
            // same message, and it is enough that one of them does so. An effect that does not
            // handle the message is left alone.
            bool answers = false;
            bool sets = false;
            for (pugi::xml_node entry : effect.child("messages").children("message")) {
                if (message != std::string(entry.attribute("name").value()))
                    continue;
                answers = true;
                const std::string command = entry.attribute("command").value();
                // The visibility can be set in two ways: directly, by calling one of the
                // functions, or by starting a timer that has such a function as a control.
                if (command == "call")
                    sets = sets || functions->count(entry.attribute("timer_id").value()) > 0;
                const pugi::xml_node timer = effect.child("timers").find_child_by_attribute(
                    "timer", "name", entry.attribute("timer_id").value());
                // A control counts only if it is marked active="1"; a timer that lists DlgShow as
                // an inactive control does not satisfy the check. The timer is tested as well
                // because timer_id may name no timer.
                if (command == "start" && timer)
                    for (pugi::xml_node control : timer.children("control"))
                        sets = sets || (functions->count(control.attribute("function").value()) > 0 &&
                                        std::string(control.attribute("active").value()) == "1");
            }
            // The name printed is the first of the sorted set, DlgShow or DlgHide. The other
            // function in the set would be accepted just as well.
            if (answers && !sets)
                bad.push_back(std::string("effect ") + effect.attribute("name").value() + " answers " +
                              message + " without " + *functions->begin());
        }
    }
    EXPECT_TRUE(bad.empty()) << ::testing::PrintToString(bad);
}

} // namespace
} // namespace DataTest

namespace DataTest {
namespace {

// The floor's configuration records: every record with every attribute its reader takes, a
// record for every skin and period item the levels use, and the upgrade catalogue filling the
// 29 bought-flag slots once each with objects the cafes hold.
TEST(DataReferences, FloorRecordsAreCompleteAndCoverTheLevels)
{
    const Documents docs;
    const pugi::xml_node root = docs.cfg.child("root");
    std::vector<std::string> faults;
    // Checks only that the attributes are present, so an empty or meaningless value passes. If the
    // node itself is missing, a null node has no attributes and every key is reported, which is
    // why the callers do not test the node first.
    auto needAll = [&](pugi::xml_node node, std::initializer_list<const char*> keys,
                       const std::string& what) {
        for (const char* key : keys)
            if (!node.attribute(key))
                faults.push_back(what + " without " + key);
    };
    const pugi::xml_node boss = root.child("perses").find_child_by_attribute("pers", "name", "boss");
    needAll(boss,
            {"move_speed", "wash_time", "speed_add_upgrade", "speed_add_bonus", "bonus_speed_time3",
             "bonus_speed_time4", "idle_rastart_time_min", "idle_rastart_time_max", "idle_stop_frame"},
            "pers boss");
    needAll(root.child("workers"),
            {"tidiness_g_level", "tidiness_y_level", "tidiness_r_level", "cleanser_effect", "brush_effect",
             "worker_alpha_blend_time"},
            "workers");
    // Position of each worker record in the document, counted from 1. The upgrade slots below are
    // computed from it, so changing the order of the records changes which slot belongs to which
    // worker.
    std::map<std::string, int> workerNumber;
    for (pugi::xml_node worker : root.child("workers").children("worker")) {
        const std::string name = worker.attribute("name").value();
        // Since C++17 the right side of an assignment is evaluated first, so the size is taken
        // before the new name is inserted: the first worker gets 0 + 1 = 1, the second 2. If the
        // insertion came first the numbers would start at 2 and all the slots would shift.
        workerNumber[name] = static_cast<int>(workerNumber.size()) + 1;
        needAll(worker,
                {"work_time", "tidiness_up", "tidiness_down", "direct_character_break_frame",
                 "direct_character_break_time", "upgrade_tidiness_down", "upgrade_work_speed",
                 "idle_rastart_time_min", "idle_rastart_time_max", "idle_stop_frame", "snd_worker_begin",
                 "product", "product_type"},
                "worker " + name);
        if (!docs.sounds.count(worker.attribute("snd_worker_begin").value()))
            faults.push_back("worker " + name + " plays an unknown sound");
    }
    needAll(root.child("clients"),
            {"patience_g_level", "patience_y_level", "patience_r_level", "scandal_effect",
             "client_scandal_bubble_present", "patience_critical", "client_reminder_timeout",
             "client_alpha_blend_time"},
            "clients");
    // Kept for the levels below, which may override a customer record only if its name is known
    // here.
    std::set<std::string> clientSkins;
    for (pugi::xml_node client : root.child("clients").children("client")) {
        clientSkins.insert(client.attribute("name").value());
        needAll(client,
                {"idle_stop_frame", "idle_restart_time_min", "idle_restart_time_max", "client_patience_speed",
                 "client_decision_timeout", "client_eating_time", "client_money01_g", "client_money01_y",
                 "client_money01_r", "client_losses_money", "client_scandal_level", "client_scandal_timeout",
                 "client_bonus_timeout", "client_bonus_time_effect"},
                std::string("client ") + client.attribute("name").value());
    }
    std::set<std::string> periodItems;
    for (pugi::xml_node item : root.child("period_items").children("period_item")) {
        periodItems.insert(item.attribute("name").value());
        needAll(item, {"timeout_min", "timeout_max"},
                std::string("period item ") + item.attribute("name").value());
    }
    needAll(root.child("level"),
            {"valBonusCoin3", "valBonusCoin4", "valBonusCoin3Upgrade", "valBonusCoin4Upgrade",
             "bonus_wstamina", "bonus_cstamina", "bonus_iceagetimeout", "client_pause"},
            "level bonus values");
    needAll(root.child("bonus_config"), {"rush_timeout", "start_count"}, "bonus_config");

    // Skins and period items the levels use; the objects each cafe's scene holds.
    std::map<int, std::set<std::string>> sceneObjects;
    // Gathers the objects of all levels of a cafe into one set, so an object found in any one of
    // them counts as held by that cafe. The upgrade check further down needs this to be complete.
    for (const auto& level : AllLevels()) {
        for (pugi::xml_node object : level->Root().child("objects").children("object")) {
            const std::string name = object.attribute("name").value();
            sceneObjects[level->cafe].insert(name);
            if (std::string(object.attribute("class").value()) == "period_item" && !periodItems.count(name))
                faults.push_back(level->name + ": period item " + name + " has no record");
        }
        // The class is read from the scene object and the skin from the level's own entry of the
        // same name, so a worker is recognised by the one and matched to its record by the other.
        for (const auto& [name, entry] : level->Named())
            if (std::string(level->SceneObject(name).attribute("class").value()) == "worker" &&
                !workerNumber.count(entry.attribute("skin").value()))
                faults.push_back(level->name + ": worker skin " + entry.attribute("skin").value() +
                                 " has no record");
        // The path is relative to the level's node, so only the overrides of this level are found.
        // They must name existing records.
        for (pugi::xpath_node found : level->Level().select_nodes("override_workers/worker"))
            if (!workerNumber.count(found.node().attribute("name").value()))
                faults.push_back(level->name + ": overrides an unknown worker record");
        for (pugi::xpath_node found : level->Level().select_nodes("override_clients/client"))
            if (!clientSkins.count(found.node().attribute("name").value()))
                faults.push_back(level->name + ": overrides an unknown customer record");
    }

    // Upgrade slots: functional by object and name, visual by the object's prefix and cafe.
    std::map<int, std::string> slots;
    // Claims a slot for an upgrade. The valid range is 0 to 28, and a caller passes -1 when it
    // finds no rule for the entry. An emplace leaves an existing entry untouched, so the message
    // can still name the upgrade that took the slot first.
    auto take = [&](int slot, const std::string& what) {
        if (slot < 0 || slot > 28)
            faults.push_back(what + " has no slot");
        else if (!slots.emplace(slot, what).second)
            faults.push_back(what + " shares slot " + std::to_string(slot) + " with " + slots[slot]);
    };
    const pugi::xml_node upgrades = root.child("upgrade");
    for (pugi::xml_node entry : upgrades.children("functional")) {
        const std::string object = entry.attribute("object").value();
        const std::string name = entry.attribute("name").value();
        const std::string what = "functional " + object + "/" + name;
        // Tidiness takes the worker's number minus 1 and speed the number plus 5, so six workers
        // fill 0 to 5 and 6 to 11, with 12 for the boss and 13 for the bonus. A seventh worker
        // would collide: its tidiness slot, 6, is already the first worker's speed slot.
        if (object == "bonus" && name == "money")
            take(13, what);
        else if (object == "boss" && name == "speed")
            take(12, what);
        else if (workerNumber.count(object) && name == "speed")
            take(workerNumber[object] + 5, what);
        else if (workerNumber.count(object) && name == "tidiness")
            take(workerNumber[object] - 1, what);
        else
            take(-1, what);
    }
    for (pugi::xml_node entry : upgrades.children("visual")) {
        const std::string object = entry.attribute("object").value();
        const int cafe = entry.attribute("min_level").as_int();
        const std::string what = "visual " + object + "/" + entry.attribute("name").value();
        int offset = -1;
        // The order of the prefixes is part of the slot number. An object belongs to a prefix if
        // its name starts with it, so "bar01" gives offset 2; a name matching none keeps -1.
        const char* prefixes[] = {"floor", "worker_table", "bar", "decor", "client_table"};
        for (int i = 0; i < 5; ++i)
            if (object.rfind(prefixes[i], 0) == 0)
                offset = i;
        // Each cafe has a block of five slots after the 14 functional ones: cafe 1 has 14 to 18,
        // cafe 2 has 19 to 23, cafe 3 has 24 to 28. A decor object (offset 3) first sold in cafe 2
        // gets 5 * 1 + 14 + 3 = 22.
        take(offset < 0 ? -1 : 5 * (cafe - 1) + 14 + offset, what);
        // An upgrade bought in one cafe may apply up to max_level, so its objects must stand in
        // every cafe of that range. A cafe without levels gets an empty set from [], and all the
        // objects are then reported.
        for (int c = cafe; c <= entry.attribute("max_level").as_int(); ++c)
            for (pugi::xml_node item : entry.children("object"))
                if (!sceneObjects[c].count(item.attribute("name").value()))
                    faults.push_back(what + ": cafe " + std::to_string(c) + " has no " +
                                     item.attribute("name").value());
    }
    for (const char* kind : {"functional", "visual"})
        for (pugi::xml_node entry : upgrades.children(kind)) {
            // Icon and description share one key made of object and name: boss and speed give
            // mn09_char_small_boss_speed and mn09_desc_boss_speed.
            const std::string key =
                std::string(entry.attribute("object").value()) + "_" + entry.attribute("name").value();
            if (!docs.textures.count("mn09_char_small_" + key))
                faults.push_back("upgrade " + key + " has no icon");
            if (!docs.texts.count("mn09_desc_" + key))
                faults.push_back("upgrade " + key + " has no description");
        }
    // Slots outside the range never enter the map and a duplicate does not add to it, so a size of
    // 29 means that every number from 0 to 28 is taken.
    EXPECT_EQ(slots.size(), 29u);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

} // namespace
} // namespace DataTest

namespace DataTest {
namespace {

// Parses animation files on demand and answers whether they hold a clip, gathering faults as it
// goes. One instance serves the whole test, so a file used by many levels is read and its pictures
// checked only once.
struct ClipFiles
{
    std::map<std::string, std::set<std::string>> clips; // anm name -> clip names
    std::vector<std::string> faults;

    // Returns the clip names of a file, loading it on the first request. The pointer is never null
    // and stays valid as more files are loaded, because a std::map does not move its elements when
    // it grows.
    const std::set<std::string>* Load(const std::string& anm)
    {
        if (auto found = clips.find(anm); found != clips.end())
            return &found->second;
        const std::string bytes = ReadFile(GeneratedFile("anm\\" + anm + ".anm"));
        KtAnimClipFile file;
        std::string error;
        // The entry is made before parsing, so a file that fails is remembered with no clips. It
        // is not parsed again and its parse error is reported once, though each clip later asked
        // of it is still reported as missing.
        std::set<std::string>& names = clips[anm];
        if (!ParseAnimClipFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), file, error)) {
            faults.push_back("anm\\" + anm + ".anm: " + error);
            return &names;
        }
        for (const KtAnimClip& clip : file.clips) {
            // The name is recorded before the picture is checked. A clip with a bad picture
            // therefore gives a fault about the picture but is not also reported as absent.
            names.insert(clip.name);
            // An image name without a dot gets the ending added, so "boss" becomes "boss.png"; a
            // name that has a dot anywhere is used unchanged.
            std::string image = clip.imageFile;
            if (image.find('.') == std::string::npos)
                image += ".png";
            // The picture exists and holds every frame.
            const std::string png = ReadFile(GeneratedFile(image));
            // A PNG starts with an 8-byte signature, then a 4-byte length and a 4-byte chunk type,
            // then the width at byte 16 and the height at byte 20. The two sizes end at byte 24,
            // so a shorter file cannot be read here and is treated as no picture.
            if (png.size() < 24) {
                faults.push_back(anm + " clip " + clip.name + ": no picture " + image);
                continue;
            }
            // PNG stores numbers with the highest byte first, so 00 00 04 00 is 1024. Each byte is
            // made unsigned before it is widened; otherwise a byte above 127 could become negative
            // and spoil the higher bits.
            auto be32 = [&](size_t at) {
                return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
                       (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
            };
            const int width = static_cast<int>(be32(16));
            const int height = static_cast<int>(be32(20));
            // Only the header is read, which is enough to compare the frames with the size of the
            // picture. A frame may end exactly at the right or bottom edge. Each frame outside
            // adds its own fault, with the same text.
            for (const KtAnimFrame& frame : clip.track.frames)
                if (frame.srcX < 0 || frame.srcY < 0 || frame.srcX + frame.width > width ||
                    frame.srcY + frame.height > height)
                    faults.push_back(anm + " clip " + clip.name + ": a frame outside " + image);
        }
        return &names;
    }

    // The clip, or its numbered variants.
    void Need(const std::string& anm, const std::string& clip, const std::string& where)
    {
        const std::set<std::string>* names = Load(anm);
        // Either the exact name or the name followed by "01" is enough; the later numbers of a
        // series are not checked.
        if (!names->count(clip) && !names->count(clip + "01"))
            faults.push_back(where + ": anm\\" + anm + ".anm has no clip " + clip);
    }
};

// Every part of every object a level uses can play what the game asks of it: the base clip of
// its skin, the clips of its states, in every skin and facing it can take.
TEST(DataReferences, EveryPartHasAClipForEverySkinAndFacing)
{
    const Documents docs;
    ClipFiles files;
    // Maps a worker's skin to the product it makes, so that a level's workers add their products
    // to the codes its other parts must be able to show.
    std::map<std::string, std::string> made;
    for (pugi::xml_node worker : docs.cfg.child("root").child("workers").children("worker"))
        made[worker.attribute("name").value()] = worker.attribute("product").value();
    const char* facings[] = {"t", "tr", "r", "br", "b", "bl", "l", "tl"};
    const std::vector<std::string> standStates = {"direct_green", "direct_yellow", "discontent",
                                                  "go_happy",     "go_unhappy",    "idle_green",
                                                  "idle_yellow",  "scandal",       "idle_thinking"};
    const std::vector<std::string> workerClips = {
        "idle_green",           "idle_red",           "ready_green_begin",  "ready_green_end",
        "ready_green_action",   "switch_work",        "switch_idle",        "cooking_idle",
        "cooking_process_01",   "cooking_process_02", "cooking_process_03", "direct_character",
        "idle_broken_workplace"};
    for (const auto& level : AllLevels()) {
        // Skins of the customers and codes the level's orders and products can take.
        std::set<std::string> persons;
        std::set<std::string> codes;
        // Only nodes that have a person1 attribute are selected; the other three are then read
        // from the same node where they are filled in.
        for (pugi::xpath_node found : level->Level().select_nodes("events_queue//*[@person1]"))
            for (const char* key : {"person1", "person2", "person3", "person4"})
                if (const char* skin = found.node().attribute(key).value(); *skin)
                    persons.insert(skin);
        for (pugi::xpath_node found :
             level->Level().select_nodes("events_queue//param | events_queue//order"))
            codes.insert(found.node().attribute("name").value());
        // A first pass over the objects, only to complete the codes. It cannot be merged with the
        // pass below: the held items and the production bubble need clips for products of objects
        // that may come later in the level.
        for (const auto& [name, entry] : level->Named()) {
            const pugi::xml_node object = level->SceneObject(name);
            const std::string cls = object.attribute("class").value();
            // The products a level can handle are not only those its orders name: a worker adds
            // what it makes, and a tray or period item adds its "thing". The wash_stand is left
            // out.
            if (cls == "worker")
                codes.insert(made[entry.attribute("skin").value()]);
            if ((cls == "tray" || cls == "period_item") && name != "wash_stand")
                codes.insert(object.attribute("thing").value());
        }
        for (const auto& [name, entry] : level->Named()) {
            const pugi::xml_node object = level->SceneObject(name);
            const std::string cls = object.attribute("class").value();
            const std::string skin = entry.attribute("skin").value();
            const std::string where = level->name + " " + name;
            for (pugi::xml_node part : object.children("part")) {
                const std::string anm = part.attribute("name").value();
                // A part's own orientation goes before that of its object. A leading "m" is
                // dropped, so "mbl" and "bl" ask for the same clip.
                std::string orient = part.attribute("orient").value();
                if (orient.empty())
                    orient = object.attribute("orient").value();
                if (!orient.empty() && orient[0] == 'm')
                    orient.erase(0, 1);
                // The first branch that matches wins, so the order matters. Checkmark, cash, boss
                // and held items are recognised before the worker and client branches; any other
                // part of a worker or client is handled by its class, even if its name appears in
                // a branch further down.
                if (anm == "smoke") {
                    // The steam over a stove: its effect's particles, no pictures of its own.
                    continue;
                } else if (anm == "checkmark") {
                    files.Need(anm, "checkmark" + skin + "idle", where);
                } else if (anm == "cash") {
                    files.Need(anm, "cashidle", where);
                } else if (cls == "boss" && anm == "boss") {
                    // Clip names are the file name, the facing and the state run together, such as
                    // "bosstrboss_move_empty". Eight facings and nine states make 72 clips.
                    for (const char* facing : facings)
                        for (const char* clip :
                             {"boss_idle_empty1", "boss_idle_empty2", "boss_idle_second", "boss_idle_full",
                              "boss_idle_full_second", "boss_move_empty", "boss_move_second",
                              "boss_move_full", "boss_move_full_second"})
                            files.Need(anm, anm + facing + clip, where);
                } else if (anm == "held_items") {
                    // A set, as different codes can lead to the same carried item. It starts with
                    // two entries that are needed in every level, whatever its products are.
                    std::set<std::string> carried = {"0000", "wash"};
                    for (const std::string& code : codes) {
                        if (!IsProductCode(code)) {
                            carried.insert(code); // a special dish ("super") is carried alone
                            continue;
                        }
                        // A code of two parts can also be carried as either part alone: "0607"
                        // gives "0600" and "0700". For "0600" the second half comes out as "0000",
                        // which is skipped because it is already in the set.
                        for (const std::string& half : {code.substr(0, 2) + "00", code.substr(2) + "00"})
                            if (half != "0000")
                                carried.insert(half);
                        // A single product keeps its code, while a pair is asked for with its
                        // halves exchanged: "0600" stays "0600", but "0607" becomes "0706". The
                        // animation file must name pairs in that order.
                        carried.insert(code.substr(2) == "00" ? code : code.substr(2) + code.substr(0, 2));
                    }
                    // Each carried item needs four poses in eight facings, 32 clips in all, so one
                    // more product code can add a large number of required clips.
                    for (const char* facing : facings)
                        for (const std::string& code : carried)
                            for (const char* pose :
                                 {"boss_idle_full", "boss_idle_second", "boss_move_full", "boss_move_second"})
                                files.Need(anm, anm + facing + code + pose, where);
                } else if (cls == "worker") {
                    // Only the worker_up part plays the states of work and needs the whole list of
                    // clips. The other parts of a worker need a single clip for the skin.
                    if (anm == "worker_up")
                        for (const std::string& clip : workerClips)
                            files.Need(anm, anm + skin + clip, where);
                    else
                        files.Need(anm, anm + skin, where);
                } else if (cls == "client" || cls == "client_sit") {
                    // Any customer of the level may come to any place, so each place must show all
                    // the skins that the event queue names. A seat also needs the "empty" skin,
                    // with the same states as a person.
                    std::set<std::string> skins = persons;
                    if (cls == "client_sit")
                        skins.insert("empty");
                    for (const std::string& person : skins) {
                        for (const std::string& state : standStates)
                            files.Need(anm, anm + person + orient + state, where);
                        // Only seats need the eating clip, so a seat asks for ten clips per skin
                        // and a standing place for nine.
                        if (cls == "client_sit")
                            files.Need(anm, anm + person + orient + "eating_process", where);
                    }
                } else if (anm == "status_bubble") {
                    // Each kind of bubble comes as a plain clip and one ending in "_active", which
                    // makes ten clips.
                    for (const char* group : {"client", "multi_client", "aggro", "worker", "broken"}) {
                        files.Need(anm, anm + group, where);
                        files.Need(anm, anm + group + "_active", where);
                    }
                } else if (anm == "status_production") {
                    for (const std::string& code : codes)
                        if (IsProductCode(code)) // nobody waits for a special dish by name
                            files.Need(anm, anm + code, where);
                    for (const char* word : {"ready", "think", "scandal", "broken", "working"})
                        files.Need(anm, anm + word, where);
                } else if (anm == "status_hp_worker" || anm == "status_hp_client") {
                    // The loop includes both ends, so the worker's bar needs 13 clips, from 0 to
                    // 12, and the customer's 7, from 0 to 6.
                    const int points = anm == "status_hp_worker" ? 12 : 6;
                    for (int n = 0; n <= points; ++n) {
                        // The two formats differ but give names of one shape: 7 becomes
                        // "point07idle" for a worker and 6 becomes "point06idle" for a customer.
                        // The second format always writes the leading zero, so it keeps two digits
                        // only while the number stays below 10.
                        char clip[32];
                        std::snprintf(clip, sizeof clip,
                                      anm == "status_hp_worker" ? "point%02didle" : "point0%didle", n);
                        files.Need(anm, anm + clip, where);
                    }
                } else if (anm == "status_hp_client_smile") {
                    // Every face exists twice, plain and with "vip_" between the file name and the
                    // face.
                    for (const char* face : {"greenidle", "yellowidle", "redidle", "freezeidle"}) {
                        files.Need(anm, anm + face, where);
                        files.Need(anm, anm + "vip_" + face, where);
                    }
                } else if (anm == "status_hp_worker_back" || anm == "status_hp_client_back") {
                    files.Need(anm, anm + "idle", where);
                } else {
                    // All remaining parts arrive here. Only the base clip carries the orientation;
                    // the state clips below are named by skin alone. Without a skin no base clip
                    // is asked for, but the state clips still are.
                    if (!skin.empty())
                        files.Need(anm, anm + skin + orient, where);
                    // These three classes need "idle" and "activation", and a period item needs
                    // "ready" and "deactivation" as well, four state clips in all.
                    if (cls == "tray" || cls == "trash_bin" || cls == "period_item")
                        for (const char* clip : {"idle", "activation"})
                            files.Need(anm, anm + skin + clip, where);
                    if (cls == "period_item")
                        for (const char* clip : {"ready", "deactivation"})
                            files.Need(anm, anm + skin + clip, where);
                    if (anm == "cleaning" || anm == "client_money")
                        files.Need(anm, anm + skin + "activation", where);
                    if (anm.rfind("bar01_shadow", 0) == 0)
                        files.Need(anm, anm + skin + "shadow", where);
                }
            }
        }
    }
    // Upgraded skins too.
    for (const auto& level : AllLevels()) {
        // The skin that this level's objects take once upgraded. The loop above saw only the skins
        // the level starts with, so these clips would otherwise go unchecked.
        const std::string upgraded = level->Root().child("param").attribute("upgrade_skin").value();
        for (pugi::xpath_node found : docs.cfg.select_nodes("root/upgrade/visual/object")) {
            const pugi::xml_node object = level->SceneObject(found.node().attribute("name").value());
            // An upgrade is matched to the levels by the cafe where it first becomes available,
            // read from the "visual" record that encloses the object. Levels of later cafes are
            // skipped here even if the upgrade reaches them.
            if (found.node().parent().attribute("min_level").as_int() != level->cafe)
                continue;
            // The checkmark and the smoke do not change with an upgrade. For the other parts the
            // clip is the file name plus the upgraded skin, with no orientation added.
            for (pugi::xml_node part : object.children("part"))
                if (const std::string name = part.attribute("name").value();
                    name != "checkmark" && name != "smoke")
                    files.Need(part.attribute("name").value(),
                               std::string(part.attribute("name").value()) + upgraded,
                               level->name + " upgraded " + object.attribute("name").value());
        }
    }
    // The same fault can be found many times, for instance when several frames lie outside one
    // picture. Sorting has to come first, because std::unique removes only equal neighbours.
    std::sort(files.faults.begin(), files.faults.end());
    files.faults.erase(std::unique(files.faults.begin(), files.faults.end()), files.faults.end());
    EXPECT_TRUE(files.faults.empty()) << ::testing::PrintToString(files.faults);
}

} // namespace
} // namespace DataTest
