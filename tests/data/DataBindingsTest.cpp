// The names the game's code looks up in the data, collected from the code itself: the literal
// names its lookups ask for (the children a screen binds, the children a page turn uses, the
// cursor modes it sets, the parts and clips of the floor's items), each checked against the
// generated documents. A name the code asks for and the data lacks leaves a behaviour silently
// out of the game; here it fails, and a lookup added to the code is checked from then on.
#include "game/ui/AnimClipFile.h"
#include "tests/data/DataDocuments.h"
#include "tests/data/DataLevels.h"

#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace DataTest {
namespace {

struct SourceFile
{
    std::string name; // below game/, e.g. "board/KtBoard_Help.cpp"
    std::string text; // without line comments
};

// A line's text up to a "//" that lies outside a string literal.
std::string WithoutLineComment(const std::string& line)
{
    bool quoted = false;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        if (line[i] == '\\' && quoted) {
            ++i;
        } else if (line[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && line[i] == '/' && line[i + 1] == '/') {
            return line.substr(0, i);
        }
    }
    return line;
}

// The game's sources of one layer (a folder below game/) with the given extension, sorted.
std::vector<SourceFile> GameSources(const std::string& folder, const std::string& extension = ".cpp")
{
    std::vector<SourceFile> files;
    const fs::path root = fs::path(KESTO_GAME_SOURCES);
    for (const auto& entry : fs::directory_iterator(root / folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != extension)
            continue;
        std::string text;
        std::istringstream in(ReadFile(entry.path()));
        for (std::string line; std::getline(in, line);)
            text += WithoutLineComment(line) + "\n";
        files.push_back({fs::relative(entry.path(), root).generic_string(), std::move(text)});
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return files;
}

// The groups of every match of pattern in text.
std::vector<std::vector<std::string>> Matches(const std::string& text, const std::string& pattern)
{
    std::vector<std::vector<std::string>> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
        std::vector<std::string> groups;
        for (size_t i = 1; i < it->size(); ++i)
            groups.push_back((*it)[i].str());
        found.push_back(std::move(groups));
    }
    return found;
}

pugi::xml_node DirectChild(pugi::xml_node node, const std::string& name)
{
    return node.find_child_by_attribute("element", "name", name.c_str());
}

std::set<std::string> ScreenNames(const Documents& docs)
{
    std::set<std::string> names;
    for (pugi::xml_node element : docs.ui.child("root").children("element"))
        names.insert(element.attribute("name").value());
    return names;
}

// The sources of the folders that build the screens and look up their children: the level, the
// screens and the application.
std::vector<SourceFile> ScreenCodeSources()
{
    std::vector<SourceFile> files;
    for (const char* folder : {"board", "screens", "app"})
        for (SourceFile& file : GameSources(folder))
            files.push_back(std::move(file));
    return files;
}

// The screens a board's source loads: the names it passes to LoadByName, or, where it passes a
// name it chose, every screen name the source spells out.
std::set<std::string> ScreensOf(const SourceFile& file, const std::set<std::string>& screens)
{
    std::set<std::string> loaded;
    for (const auto& m : Matches(file.text, R"re(LoadByName\(\s*\w+\s*,\s*"(\w+)"\s*\))re"))
        loaded.insert(m[0]);
    if (!Matches(file.text, R"re(LoadByName\(\s*\w+\s*,\s*[A-Za-z_]\w*\s*\))re").empty())
        for (const auto& m : Matches(file.text, R"re("(\w+)")re"))
            if (screens.count(m[0]))
                loaded.insert(m[0]);
    return loaded;
}

// The turned page's children and its holder's children the page turn looks up.
struct PageTurnNames
{
    std::set<std::string> page;
    std::set<std::string> holder;
};

// Every child a screen's board binds or looks up by a literal name lies in each screen it loads:
// GetChild("...") on the board or one of its children, and the names AddNamedChild binds
// (name == "..."). A lookup on a variable named after another screen ("hud") goes to that
// screen; the page turn's lookups are checked below for every screen whose pages turn; children
// the code adds itself are left out.
TEST(DataBindings, EveryScreenHasTheChildrenItsBoardLooksUp)
{
    const Documents docs;
    const std::set<std::string> screens = ScreenNames(docs);
    // Children the code adds itself (AddNamedChild("...", ...)) come from no document.
    std::set<std::string> added;
    for (const char* layer : {"ui", "board", "screens", "app"})
        for (const SourceFile& file : GameSources(layer))
            for (const auto& m : Matches(file.text, R"re(AddNamedChild\(\s*"(\w+)"\s*,)re"))
                added.insert(m[0]);
    EXPECT_TRUE(added.count("minigame")) << "the walker reads what the code adds";

    // Parts a screen may leave out: the failure debriefing offers one "Try again" (its replay
    // button) and no start button of its own.
    const std::set<std::string> optional = {"debriefing_dialog_fail/start"};

    std::vector<std::string> missing;
    std::set<std::string> checked;
    for (const SourceFile& file : ScreenCodeSources()) {
        const std::set<std::string> own = ScreensOf(file, screens);
        std::vector<std::pair<std::string, std::string>> lookups; // receiver, name
        for (const auto& m : Matches(file.text, R"re((?:(\w+)\s*->\s*)?GetChild\(\s*"(\w+)"\s*\))re"))
            lookups.emplace_back(m[0], m[1]);
        for (const auto& m : Matches(file.text, R"re(\bname\s*==\s*"(\w+)")re"))
            lookups.emplace_back("", m[0]);
        for (const auto& [receiver, name] : lookups) {
            if (receiver == "holder" || receiver == "mTurnPage" || added.count(name))
                continue;
            std::set<std::string> targets = own;
            if (screens.count(receiver))
                targets = {receiver};
            for (const std::string& screen : targets) {
                checked.insert(screen + "/" + name);
                if (!FindNamed(docs.Dialog(screen), name) && !optional.count(screen + "/" + name))
                    missing.push_back(file.name + ": " + screen + " has no \"" + name + "\"");
            }
        }
    }
    // The walker reads what the boards ask for: a few lookups it must have found.
    for (const char* known : {"escape_menu/escape_dlg", "escape_menu/resume", "debriefing_dialog/level_outro_text",
                              "debriefing_dialog_fail/level_outro_text", "hud/achievments"})
        EXPECT_TRUE(checked.count(known)) << "the walker missed " << known;
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

// Every screen whose pages the main menu turns has what the turn looks up: in the screen (the
// turned page's parent) the turning sheet and the cover, and in each of its pages, the two halves
// the turn folds. The turned screens are those of the boards that call TurnPage, and the pause
// menu, whose page the help turns back to when it closes during a level.
TEST(DataBindings, EveryTurnedScreenHasWhatThePageTurnUses)
{
    const Documents docs;
    const std::set<std::string> screens = ScreenNames(docs);
    PageTurnNames turn;
    std::set<std::string> turned = {"escape_menu"};
    for (const SourceFile& file : ScreenCodeSources()) {
        for (const auto& m : Matches(file.text, R"re(\b(holder|mTurnPage)\s*->\s*GetChild\(\s*"(\w+)"\s*\))re"))
            (m[0] == "holder" ? turn.holder : turn.page).insert(m[1]);
        if (!Matches(file.text, R"re(\bTurnPage\(\s*[\w\[\]\(\)\.]+\s*,)re").empty())
            for (const std::string& screen : ScreensOf(file, screens))
                turned.insert(screen);
    }
    EXPECT_EQ(turn.holder, (std::set<std::string>{"f_cover", "f_pages"})) << "the walker reads the turn";
    EXPECT_EQ(turn.page, (std::set<std::string>{"left_page", "right_page"})) << "the walker reads the turn";
    EXPECT_TRUE(turned.count("career_menu") && turned.count("help") && turned.count("hiscores"));

    std::vector<std::string> missing;
    for (const std::string& screen : turned) {
        const pugi::xml_node root = docs.Dialog(screen);
        for (const std::string& name : turn.holder)
            if (!DirectChild(root, name))
                missing.push_back(screen + " has no \"" + name + "\"");
        // A page is a child dialog holding either half.
        int pages = 0;
        for (pugi::xml_node page : root.children("element")) {
            bool isPage = false;
            for (const std::string& half : turn.page)
                isPage = isPage || DirectChild(page, half);
            if (!isPage)
                continue;
            ++pages;
            for (const std::string& half : turn.page)
                if (!DirectChild(page, half))
                    missing.push_back(screen + "/" + page.attribute("name").value() + " has no \"" + half + "\"");
        }
        if (pages == 0)
            missing.push_back(screen + " has no page to turn");
    }
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

// Every cursor mode the code sets (SetCursorMode / SetCursor with literal modes) is declared.
TEST(DataBindings, EveryCursorModeTheCodeSetsIsDeclared)
{
    const Documents docs;
    std::set<std::string> asked;
    for (const char* layer : {"ui", "board", "screens", "app", "floor"})
        for (const SourceFile& file : GameSources(layer))
            for (const auto& call : Matches(file.text, R"re(SetCursor(?:Mode)?\(([^;{)]*)\))re"))
                for (const auto& m : Matches(call[0], R"re("(\w+)")re"))
                    asked.insert(m[0]);
    EXPECT_TRUE(asked.count("text") && asked.count("active")) << "the walker reads the cursor calls";
    std::vector<std::string> missing;
    for (const std::string& mode : asked)
        if (!docs.cursorModes.count(mode))
            missing.push_back(mode);
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

// The clip names of one anm file (empty when it does not parse).
const std::set<std::string>& ClipNames(const std::string& anm)
{
    static std::map<std::string, std::set<std::string>> cache;
    if (auto found = cache.find(anm); found != cache.end())
        return found->second;
    std::set<std::string>& names = cache[anm];
    const std::string bytes = ReadFile(GeneratedFile("anm\\" + anm + ".anm"));
    KtAnimClipFile file;
    std::string error;
    if (ParseAnimClipFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), file, error))
        for (const KtAnimClip& clip : file.clips)
            names.insert(clip.name);
    return names;
}

// Whether part can play clip: its anm has a clip named part + skin + facing + clip for some skin
// and facing (the skins of customers change with every arrival).
bool PartHasClip(const std::string& part, const std::string& clip)
{
    for (const std::string& name : ClipNames(part))
        if (name.size() >= part.size() + clip.size() && name.rfind(part, 0) == 0 &&
            name.compare(name.size() - clip.size(), clip.size(), clip) == 0)
            return true;
    return false;
}

// What one item class's code asks of the items it runs on, read from its source and its bases'.
struct ItemLookups
{
    // Receiver ("" the item itself, "mPlace" the customer's place) -> clip names it starts.
    std::map<std::string, std::set<std::string>> clips;
    // Receiver -> part names it looks up.
    std::map<std::string, std::set<std::string>> parts;
    // (receiver, part name) -> clip names started on that part.
    std::map<std::pair<std::string, std::string>, std::set<std::string>> partClips;
    // The prefix of the places the customer looks for.
    std::set<std::string> placePrefixes;
};

// Each object class of the scenes with the lookups of the item class it makes.
std::map<std::string, ItemLookups> FloorLookups()
{
    const std::vector<SourceFile> sources = GameSources("floor");
    const std::vector<SourceFile> headers = GameSources("floor", ".h");
    std::map<std::string, std::string> base;
    for (const SourceFile& file : headers)
        for (const auto& m : Matches(file.text, R"re(class\s+(\w+)\s*(?:final\s*)?:\s*public\s+(\w+))re"))
            base[m[0]] = m[1];
    auto source = [&](const std::string& cls) -> const SourceFile* {
        for (const SourceFile& file : sources)
            if (file.name == "floor/" + cls + ".cpp")
                return &file;
        return nullptr;
    };
    std::map<std::string, ItemLookups> lookups;
    for (const SourceFile& file : sources) {
        for (const auto& made : Matches(file.text, R"re(\{\s*"(\w+)"\s*,\s*&Create<(\w+)>\s*\})re")) {
            ItemLookups& out = lookups[made[0]];
            for (std::string cls = made[1]; !cls.empty(); cls = base.count(cls) ? base[cls] : "") {
                const SourceFile* code = source(cls);
                if (!code)
                    continue;
                const std::string& text = code->text;
                for (const auto& m : Matches(text, R"re((?:(\w+)\s*->\s*)?StartAnimation\(\s*"(\w+)"\s*,)re"))
                    out.clips[m[0]].insert(m[1]);
                for (const auto& m : Matches(text, R"re((?:(\w+)\s*->\s*)?Find(?:Free)?Part\(\s*"(\w+)"\s*[,)])re"))
                    out.parts[m[0]].insert(m[1]);
                std::map<std::string, std::pair<std::string, std::string>> bound; // variable -> receiver, part
                for (const auto& m :
                     Matches(text, R"re((\w+)\s*=\s*(?:(\w+)\s*->\s*)?Find(?:Free)?Part\(\s*"(\w+)"\s*[,)])re"))
                    bound[m[0]] = {m[1], m[2]};
                for (const auto& m : Matches(text, R"re((\w+)\s*->\s*PlayClip\(\s*"(\w+)"\s*,)re"))
                    if (auto found = bound.find(m[0]); found != bound.end())
                        out.partClips[found->second].insert(m[1]);
                for (const auto& m : Matches(text, R"re(FindPlaceByPrefix\(\s*"(\w+)")re"))
                    out.placePrefixes.insert(m[0]);
            }
        }
    }
    return lookups;
}

// Every floor item can do what its code asks of it by name, in every scene: the clips the item
// or its customer's place starts (some part plays each), the parts it looks up, and the clips it
// starts on those parts.
TEST(DataBindings, EveryFloorItemHasThePartsAndClipsItsCodeAsksFor)
{
    const std::map<std::string, ItemLookups> lookups = FloorLookups();
    ASSERT_TRUE(lookups.count("client_sit") && lookups.count("item_bonus")) << "the walker reads the type table";
    EXPECT_TRUE(lookups.at("client_sit").clips.count("mPlace") &&
                lookups.at("client_sit").clips.at("mPlace").count("pack"))
        << "the walker reads the customers' code";

    std::set<std::string> missing; // each customer checks every place: one line per fault
    std::set<std::string> scenes;
    for (const auto& level : AllLevels()) {
        const pugi::xml_node root = level->Root();
        const std::string scene = level->Level().attribute("doc").value();
        if (!scenes.insert(scene).second)
            continue;
        auto objectsOf = [&](const pugi::xml_node& object, const std::string& receiver,
                             const ItemLookups& asked) {
            std::vector<pugi::xml_node> found;
            if (receiver.empty()) {
                found.push_back(object);
            } else if (receiver == "mPlace") {
                for (pugi::xml_node other : root.child("objects").children("object"))
                    for (const std::string& prefix : asked.placePrefixes)
                        if (std::string(other.attribute("name").value()).rfind(prefix, 0) == 0)
                            found.push_back(other);
            }
            return found;
        };
        auto hasPart = [](pugi::xml_node object, const std::string& part) {
            return static_cast<bool>(object.find_child_by_attribute("part", "name", part.c_str()));
        };
        for (pugi::xml_node object : root.child("objects").children("object")) {
            const auto found = lookups.find(object.attribute("class").value());
            if (found == lookups.end())
                continue;
            const ItemLookups& asked = found->second;
            for (const auto& [receiver, clips] : asked.clips)
                for (pugi::xml_node target : objectsOf(object, receiver, asked))
                    for (const std::string& clip : clips) {
                        bool played = false;
                        for (pugi::xml_node part : target.children("part"))
                            played = played || PartHasClip(part.attribute("name").value(), clip);
                        if (!played)
                            missing.insert(scene + ": no part of " + target.attribute("name").value() +
                                           " plays \"" + clip + "\"");
                    }
            for (const auto& [receiver, parts] : asked.parts)
                for (pugi::xml_node target : objectsOf(object, receiver, asked))
                    for (const std::string& part : parts)
                        if (!hasPart(target, part))
                            missing.insert(scene + ": " + target.attribute("name").value() + " has no part \"" +
                                           part + "\"");
            for (const auto& [key, clips] : asked.partClips)
                for (pugi::xml_node target : objectsOf(object, key.first, asked))
                    if (hasPart(target, key.second))
                        for (const std::string& clip : clips)
                            if (!PartHasClip(key.second, clip))
                                missing.insert(scene + ": part \"" + key.second + "\" of " +
                                               target.attribute("name").value() + " cannot play \"" + clip + "\"");
        }
    }
    EXPECT_EQ(scenes.size(), 3u);
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

// The bonus item writes the cash pop-ups into its free "cash" parts: each scene's bonus item has
// at least three of them, drawn over everything, with a font and the outline font under it, both
// declared.
TEST(DataBindings, EveryBonusItemHasCashTextParts)
{
    const Documents docs;
    std::set<std::string> scenes;
    for (const auto& level : AllLevels()) {
        const std::string scene = level->Level().attribute("doc").value();
        if (!scenes.insert(scene).second)
            continue;
        SCOPED_TRACE(scene);
        int cash = 0;
        for (pugi::xml_node object : level->Root().child("objects").children("object")) {
            if (std::string(object.attribute("class").value()) != "item_bonus")
                continue;
            for (pugi::xml_node part : object.children("part")) {
                if (std::string(part.attribute("name").value()) != "cash")
                    continue;
                ++cash;
                EXPECT_TRUE(part.attribute("zover").as_bool());
                for (const char* key : {"font", "sub_font"})
                    EXPECT_TRUE(docs.fonts.count(part.attribute(key).value()))
                        << key << " \"" << part.attribute(key).value() << "\"";
            }
        }
        EXPECT_GE(cash, 3);
    }
}

} // namespace
} // namespace DataTest
