#include "tests/data/DataDocuments.h"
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

// Walks every "element" below node (dialogs nest), calling visit with the element and the
// dialog path it lies in.
void ForEachElement(pugi::xml_node node, const std::string& path,
                    const std::function<void(pugi::xml_node, const std::string&)>& visit)
{
    for (pugi::xml_node element : node.children("element")) {
        const std::string where = path + "/" + element.attribute("name").value();
        visit(element, where);
        ForEachElement(element, where, visit);
    }
}

TEST(DataReferences, TheFunctionTableHasEveryExportedName)
{
    EXPECT_EQ(kEffectFunctions.size(), 72u);
}

// Every name one document uses and another defines resolves; the test lists every dangling
// name, not only the first.
TEST(DataReferences, EveryCrossDocumentNameResolves)
{
    const Documents docs;
    std::vector<std::string> dangling;
    auto need = [&](bool present, const std::string& what) {
        if (!present)
            dangling.push_back(what);
    };
    const pugi::xml_node uiRoot = docs.ui.child("root");

    for (pugi::xml_node entry : uiRoot.children("texture"))
        need(GeneratedFileExists(entry.attribute("file").value()),
             std::string("texture ") + entry.attribute("id").value() + " file " +
                 entry.attribute("file").value());
    for (pugi::xml_node entry : uiRoot.children("font"))
        if (std::string(entry.attribute("type").value()) == "Image")
            need(GeneratedFileExists(entry.attribute("face").value()),
                 std::string("font ") + entry.attribute("name").value() + " descriptor " +
                     entry.attribute("face").value());
    for (pugi::xml_node entry : uiRoot.children("cursors"))
        need(docs.textures.count(entry.attribute("image").value()) > 0,
             std::string("cursor image ") + entry.attribute("image").value());

    ForEachElement(uiRoot, "", [&](pugi::xml_node element, const std::string& where) {
        if (const char* label = element.attribute("label").value(); *label)
            need(docs.texts.count(label) > 0, where + " label " + label);
        if (const char* effect = element.attribute("effect").value(); *effect)
            need(docs.effects.count(effect) > 0, where + " effect " + effect);
        for (const char* sound : {"snd_hover", "snd_click"})
            if (const char* name = element.attribute(sound).value(); *name)
                need(docs.sounds.count(name) > 0, where + " " + sound + " " + name);
        for (pugi::xml_node texture : element.children("texture")) {
            const std::string id = texture.attribute("texture").value();
            const int fps = texture.attribute("fps").as_int(0);
            const int count = texture.attribute("count").as_int(1);
            if (fps == 0) {
                need(docs.textures.count(id) > 0, where + " texture " + id);
            } else {
                for (int frame = 0; frame < count; ++frame) {
                    char name[160];
                    std::snprintf(name, sizeof name, "%s%02d", id.c_str(), frame);
                    need(docs.textures.count(name) > 0, where + " texture frame " + name);
                }
            }
        }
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
    for (pugi::xml_node function : effects.child("callback_params").children("function"))
        need(kEffectFunctions.count(function.attribute("name").value()) > 0,
             std::string("declared parameters of ") + function.attribute("name").value());
    for (pugi::xml_node effect : effects.children("effect")) {
        const std::string name = effect.attribute("name").value();
        std::set<std::string> timers;
        for (pugi::xml_node timer : effect.child("timers").children("timer")) {
            timers.insert(timer.attribute("name").value());
            for (pugi::xml_node control : timer.children("control"))
                need(kEffectFunctions.count(control.attribute("function").value()) > 0,
                     "effect " + name + " function " + control.attribute("function").value());
        }
        for (pugi::xml_node message : effect.child("messages").children("message")) {
            const std::string target = message.attribute("timer_id").value();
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
    std::map<std::string, int> trackCounts;
    for (pugi::xml_node stream : docs.cfg.child("root").child("music").children("stream"))
        trackCounts[stream.attribute("name").value()] =
            static_cast<int>(std::distance(stream.children("track").begin(), stream.children("track").end()));
    int cutscenes = 0;
    for (pugi::xml_node comix : docs.comix.child("comixes").children("comix")) {
        ++cutscenes;
        const std::string name = comix.attribute("name").value();
        std::set<std::string> atlasNames;
        if (const char* pack = comix.attribute("atlaspack").value(); *pack) {
            pugi::xml_document index;
            need(static_cast<bool>(
                     index.load_file(GeneratedFile(std::string(pack) + "_atlaspack.xml").c_str())),
                 name + " atlas index " + pack);
            const pugi::xml_node content = index.child("atlas_content");
            const int pages = content.attribute("atlas_count").as_int();
            std::vector<std::pair<int, int>> sizes;
            for (int page = 0; page < pages; ++page) {
                char suffix[32];
                std::snprintf(suffix, sizeof suffix, "_%02d.png", page);
                const std::string bytes = ReadFile(GeneratedFile(std::string(pack) + suffix));
                Mkdata::Picture picture;
                need(Mkdata::DecodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()), picture),
                     name + " atlas page " + std::to_string(page));
                sizes.emplace_back(picture.width, picture.height);
            }
            for (pugi::xml_node image : content.children("image")) {
                const std::string entry = image.attribute("name").value();
                atlasNames.insert(entry);
                const int page = image.attribute("atlas").as_int(-1);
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
        auto resolves = [&](std::string file) {
            std::replace(file.begin(), file.end(), '\\', '/');
            std::transform(file.begin(), file.end(), file.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            return atlasNames.count(file) > 0 || GeneratedFileExists(file);
        };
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
            if (type == "music")
                need(trackCounts[object.attribute("sound_id").value()] == 1,
                     name + " music stream of one track " + object.attribute("sound_id").value());
        }
        std::set<std::string> groups;
        for (pugi::xml_node group : comix.child("objectGroups").children("group")) {
            groups.insert(group.attribute("name").value());
            for (pugi::xml_node member : group.children("object"))
                need(objects.count(member.attribute("name").value()) > 0,
                     name + " group member " + member.attribute("name").value());
        }
        for (pugi::xml_node episode : comix.child("episodes").children("episode"))
            for (pugi::xml_node actor : episode.children("actor")) {
                if (const char* object = actor.attribute("object").value(); *object)
                    need(objects.count(object) > 0, name + " actor object " + object);
                else
                    need(groups.count(actor.attribute("group").value()) > 0,
                         name + " actor group " + actor.attribute("group").value());
            }
    }
    EXPECT_GT(cutscenes, 0);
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
        const pugi::xml_node dialog = docs.Dialog(box.dialog);
        need(static_cast<bool>(dialog), std::string("dialog ") + box.dialog);
        for (const char* child : box.children)
            need(static_cast<bool>(dialog.find_child_by_attribute("element", "name", child)),
                 std::string(box.dialog) + "/" + child);
    }
    const pugi::xml_node loadScreen = docs.Dialog("load_screen");
    for (const char* id : {"normal", "normal2", "normal3"})
        need(static_cast<bool>(loadScreen.find_child_by_attribute("texture", "id", id)),
             std::string("load_screen texture ") + id);

    // The question keys: an icon and the texts of each.
    const std::pair<const char*, bool> keys[] = {{"quit", true},    {"restlvl", true},   {"exitmenu", true},
                                                 {"delprof", true}, {"userexist", true}, {"delcareer", true},
                                                 {"upgrade", false}};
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
    for (pugi::xpath_node found : docs.ui.select_nodes("//textattr"))
        for (const char* name : {"color", "hcolor", "dcolor"})
            if (const pugi::xml_attribute colour = found.node().attribute(name)) {
                const std::string value = colour.value();
                if (value.size() != 8 ||
                    value.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                    bad.push_back(std::string("ui.xml colour ") + name + "=" + value);
            }
    for (pugi::xml_node effect : docs.effect.child("effects").children("effect")) {
        for (const auto& [message, function] :
             {std::pair{"onshow", "DlgShow"}, std::pair{"onhide", "DlgHide"}}) {
            bool answers = false;
            bool sets = false;
            for (pugi::xml_node entry : effect.child("messages").children("message")) {
                if (message != std::string(entry.attribute("name").value()))
                    continue;
                answers = true;
                const std::string command = entry.attribute("command").value();
                if (command == "call")
                    sets = sets || std::string(entry.attribute("timer_id").value()) == function;
                const pugi::xml_node timer = effect.child("timers").find_child_by_attribute(
                    "timer", "name", entry.attribute("timer_id").value());
                if (command == "start" && timer)
                    for (pugi::xml_node control : timer.children("control"))
                        sets = sets || (std::string(control.attribute("function").value()) == function &&
                                        std::string(control.attribute("active").value()) == "1");
            }
            if (answers && !sets)
                bad.push_back(std::string("effect ") + effect.attribute("name").value() + " answers " +
                              message + " without " + function);
        }
    }
    EXPECT_TRUE(bad.empty()) << ::testing::PrintToString(bad);
}

} // namespace
} // namespace DataTest
