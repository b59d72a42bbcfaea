// Every screen of ui.xml looks finished as the data lays it out: each control the player clicks
// shows at least 24 x 24 pixels on the screen that nothing drawn after it covers (a list all of
// its lines), each label's text fits its box at its font (a label on a button or a plate keeps a
// margin to its edges, a tenth of a wide plate's width; each story the game fills in fits the box
// it is shown in; the greeting with the longest name a player can type lies clear of the pictures
// over it), and no panel of the level's HUD covers a clickable place of a cafe's floor or a bubble
// or patience bar over a guest or a cook, all of which stay whole on the screen; nor do the task
// badges at their greatest number; no tutorial hint covers a badge or a panel, nor anything a cafe
// where it shows has (its places with the cooks and guests on them, their bubbles and meters, the
// heroine where she stands to work): the first day's hints in the first cafe, the bonus hints in
// every cafe.
#include "engine/fonts/ImageFont.h"
#include "engine/graphics/Graphics.h"
#include "tests/data/DataDocuments.h"
#include "tests/data/DataLevels.h"
#include "tests/engine/fonts/FontTestHost.h"
#include "tools/mkdata/PngWriter.h"
#include "tools/mkdata/Utf.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

namespace DataTest {
namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kSmallestTarget = 24;
// The least room between a label and each side edge of the button or plate it is written on.
constexpr int kLabelMargin = 6;
constexpr int kWidePlate = 150;

struct Box
{
    int x = 0, y = 0, w = 0, h = 0;
    Box Intersect(const Box& other) const
    {
        const int left = std::max(x, other.x);
        const int top = std::max(y, other.y);
        const int right = std::min(x + w, other.x + other.w);
        const int bottom = std::min(y + h, other.y + other.h);
        return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
    }
    bool Empty() const { return w <= 0 || h <= 0; }
};

// An element of a dialog with its box on the screen, its path and what lies over it.
struct Placed
{
    pugi::xml_node node;
    Box box;
    std::string path;
    // The outermost element of its chain that the data loads hidden (the code shows it), or
    // empty when the element shows as loaded.
    std::string hiddenBy;
};

bool Clickable(pugi::xml_node node)
{
    const std::string type = node.attribute("type").value();
    return type == "ktbutton" || type == "ktcheckbox" || type == "ktedit" || type == "ktslider" ||
           type == "ktlist";
}

// The element draws pixels of its own: a picture or a text.
bool Draws(pugi::xml_node node)
{
    const std::string type = node.attribute("type").value();
    return node.child("texture") || node.attribute("label") || (type != "ktdialog" && type != "kttutorial");
}

Box BoxOf(pugi::xml_node node, int originX, int originY)
{
    return {originX + node.attribute("x").as_int(), originY + node.attribute("y").as_int(),
            node.attribute("width").as_int(), node.attribute("height").as_int()};
}

// Every element below node in drawing order (a parent before its children, earlier siblings
// before later ones).
void Walk(pugi::xml_node node, int originX, int originY, const std::string& path, const std::string& hiddenBy,
          std::vector<Placed>& out)
{
    for (pugi::xml_node child : node.children("element")) {
        const Box box = BoxOf(child, originX, originY);
        const std::string name = path + "/" + child.attribute("name").value();
        const std::string hidden =
            !hiddenBy.empty() || child.attribute("visible").as_int(1) != 0 ? hiddenBy : name;
        out.push_back({child, box, name, hidden});
        Walk(child, box.x, box.y, name, hidden, out);
    }
}

// Every element of a dialog, placed on the screen, in drawing order.
std::vector<Placed> ElementsOf(pugi::xml_node dialog)
{
    std::vector<Placed> placed;
    const Box box = BoxOf(dialog, 0, 0);
    Walk(dialog, box.x, box.y, dialog.attribute("name").value(), "", placed);
    return placed;
}

bool IsBelow(const std::string& path, const std::string& ancestor)
{
    return path.size() > ancestor.size() && path.compare(0, ancestor.size(), ancestor) == 0 &&
           path[ancestor.size()] == '/';
}

// True when some 24 x 24 square of the box is on the screen and outside every cover.
bool HasClearTarget(const Box& box, const std::vector<Box>& covers)
{
    const Box onScreen = box.Intersect({0, 0, kScreenWidth, kScreenHeight});
    if (onScreen.w < kSmallestTarget || onScreen.h < kSmallestTarget)
        return false;
    const int w = onScreen.w;
    const int h = onScreen.h;
    // Covered pixels, then their summed-area table.
    std::vector<int> sum(size_t(w + 1) * size_t(h + 1), 0);
    auto at = [&](int x, int y) -> int& { return sum[size_t(y) * size_t(w + 1) + size_t(x)]; };
    for (const Box& cover : covers) {
        const Box c = cover.Intersect(onScreen);
        for (int y = c.y; y < c.y + c.h; ++y)
            for (int x = c.x; x < c.x + c.w; ++x)
                at(x - onScreen.x + 1, y - onScreen.y + 1) = 1;
    }
    for (int y = 1; y <= h; ++y)
        for (int x = 1; x <= w; ++x)
            at(x, y) += at(x - 1, y) + at(x, y - 1) - at(x - 1, y - 1);
    for (int y = kSmallestTarget; y <= h; ++y)
        for (int x = kSmallestTarget; x <= w; ++x)
            if (at(x, y) - at(x - kSmallestTarget, y) - at(x, y - kSmallestTarget) +
                    at(x - kSmallestTarget, y - kSmallestTarget) ==
                0)
                return true;
    return false;
}

std::vector<pugi::xml_node> Dialogs(const Documents& docs)
{
    std::vector<pugi::xml_node> dialogs;
    for (pugi::xml_node node : docs.ui.child("root").children("element"))
        if (std::string(node.attribute("type").value()) == "ktdialog")
            dialogs.push_back(node);
    return dialogs;
}

TEST(DataLayout, EveryClickableControlShowsATargetNothingCovers)
{
    const Documents docs;
    std::vector<std::string> problems;
    int controls = 0;
    for (pugi::xml_node dialog : Dialogs(docs)) {
        std::vector<Placed> placed;
        const std::string root = dialog.attribute("name").value();
        placed.push_back({dialog, BoxOf(dialog, 0, 0), root, ""});
        Walk(dialog, placed[0].box.x, placed[0].box.y, root, "", placed);
        for (size_t i = 0; i < placed.size(); ++i) {
            const Placed& control = placed[i];
            if (!Clickable(control.node))
                continue;
            ++controls;
            // What is drawn after the control, outside it, and shown whenever it is: shown as
            // loaded, or in the same panel the code shows.
            std::vector<Box> covers;
            for (size_t j = i + 1; j < placed.size(); ++j) {
                const Placed& other = placed[j];
                // A part the mouse passes through (a button's own number on it) takes no click.
                if (IsBelow(other.path, control.path) || !Draws(other.node) ||
                    other.node.attribute("mousevisible").as_int(1) == 0)
                    continue;
                if (!other.hiddenBy.empty() && other.hiddenBy != control.hiddenBy)
                    continue;
                covers.push_back(other.box);
            }
            if (!HasClearTarget(control.box, covers))
                problems.push_back(control.path);
            // A list's every line is read and clicked: nothing may lie over any of it. Its scroll
            // bar gives the lines their width (without one the chosen line's bar covers only the
            // check column) and reaches the lines below the last one shown.
            if (std::string(control.node.attribute("type").value()) == "ktlist") {
                for (const Box& cover : covers)
                    if (!cover.Intersect(control.box).Empty())
                        problems.push_back(control.path + " lines partly covered");
                if (!control.node.find_child_by_attribute("element", "name", "scroll"))
                    problems.push_back(control.path + " has no scroll bar");
            }
        }
    }
    EXPECT_GT(controls, 40);
    EXPECT_TRUE(problems.empty()) << "no clear 24x24 target: " << ::testing::PrintToString(problems);
}

// The fonts of ui.xml by name, loaded from the generated tree.
class Fonts
{
public:
    explicit Fonts(const Documents& docs)
    {
        for (pugi::xml_node entry : docs.ui.child("root").children("font")) {
            if (std::string(entry.attribute("type").value()) != "Image")
                continue;
            auto font = std::make_unique<Kesto::ImageFont>(
                &mHost, GeneratedFile(entry.attribute("face").value()).string());
            mFonts.emplace(entry.attribute("name").value(), std::move(font));
        }
    }
    Kesto::Font* Get(const std::string& name) const
    {
        const auto found = mFonts.find(name);
        return found == mFonts.end() ? nullptr : found->second.get();
    }

private:
    Kesto::FontTestHost mHost;
    std::map<std::string, std::unique_ptr<Kesto::ImageFont>> mFonts;
};

// The text with each %name% as the widest value it usually takes.
std::u16string WithValues(const std::string& text)
{
    std::string filled;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            filled += text[i];
            continue;
        }
        const size_t end = text.find('%', i + 1);
        if (end == std::string::npos) {
            filled += text.substr(i);
            break;
        }
        const std::string name = text.substr(i + 1, end - i - 1);
        filled += name.find("name") != std::string::npos ? "Wolfgang" : "8888";
        i = end;
    }
    return Mkdata::Utf8To16(filled);
}

// Why the text does not fit the element's box at its font, or empty when it fits; nullopt when
// the element names no font the test knows.
std::optional<std::string> FitProblem(const Placed& element, const Fonts& fonts, const std::u16string& shown)
{
    Kesto::Font* font =
        fonts.Get(element.node.find_child_by_attribute("textattr", "id", "normal").attribute("font").value());
    if (!font)
        return std::nullopt;
    const int spacing = element.node.attribute("line_spacing").as_int(-1);
    const int width = element.box.w;
    Kesto::Graphics g(nullptr);
    g.SetFont(font);
    // Wrapped at the box's width, as the control draws it.
    int widestLine = 0;
    const int height = g.GetWordWrappedHeight(width, shown, spacing, &widestLine);
    // A word wider than the box sticks out of it whatever the wrapping.
    int widest = 0;
    for (size_t start = 0; start < shown.size();) {
        const size_t end = std::min(shown.find(u' ', start), shown.size());
        widest = std::max(widest, font->StringWidth(shown.substr(start, end - start)));
        start = end + 1;
    }
    if (widest > width || height > element.box.h)
        return std::to_string(height) + " high, widest word " + std::to_string(widest) + ", in " +
               std::to_string(width) + "x" + std::to_string(element.box.h);
    // Written on a picture of its own (a button, a tab, a sign), the text stays clear of the
    // picture's side edges; a bare text may fill its box.
    // A wide plate (a tab, a book button) keeps a tenth of its width clear on each side, so a
    // long name does not fill it from edge to edge.
    const bool onPlate = Clickable(element.node) || element.node.child("texture");
    const int margin = width >= kWidePlate ? std::max(kLabelMargin, width / 10) : kLabelMargin;
    if (onPlate && std::max(widest, widestLine) + 2 * margin > width)
        return "a line " + std::to_string(std::max(widest, widestLine)) + " wide leaves less than " +
               std::to_string(margin) + " px to the sides of " + std::to_string(width);
    return std::string();
}

TEST(DataLayout, EveryLabelFitsItsBox)
{
    const Documents docs;
    const Fonts fonts(docs);
    std::vector<std::string> problems;
    int labels = 0;
    for (pugi::xml_node dialog : Dialogs(docs)) {
        const std::vector<Placed> placed = ElementsOf(dialog);
        for (const Placed& element : placed) {
            const pugi::xml_attribute label = element.node.attribute("label");
            if (!label)
                continue;
            const auto text = docs.texts.find(label.value());
            if (text == docs.texts.end())
                continue; // DataReferences reports it
            const std::optional<std::string> problem = FitProblem(element, fonts, WithValues(text->second));
            if (!problem)
                continue;
            ++labels;
            if (!problem->empty())
                problems.push_back(element.path + " (" + label.value() + "): " + *problem);
        }
    }
    EXPECT_GT(labels, 40);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// The stories a screen fills in at run time fit where they are shown: each level's briefing text
// (career and survival) on the briefing, each won day's story on the debriefing and on the career
// map's right page, and the newest day's invitation there. A label made only of a variable is
// measured with every text the game puts into that variable on that screen.
TEST(DataLayout, EveryStoryFitsTheBoxItIsShownIn)
{
    const Documents docs;
    const Fonts fonts(docs);
    // The texts each screen puts into a variable, by the start of their ids.
    struct Filling
    {
        std::string dialog;
        std::string variable;
        std::vector<std::string> idStarts;
    };
    const std::vector<Filling> fillings = {
        {"briefing_dialog", "level_briefing", {"breif_text_l", "ebreif_text_l"}},
        {"debriefing_dialog", "level_briefing", {"breif_l"}},
        {"career_menu", "brief_debrief", {"breif_l", "breif_qq"}},
        {"career_menu", "brief_debrief_fake", {"breif_l", "breif_qq"}},
    };
    std::vector<std::string> problems;
    std::map<std::string, int> measured; // per variable of a screen
    for (pugi::xml_node dialog : Dialogs(docs)) {
        const std::string root = dialog.attribute("name").value();
        const std::vector<Placed> placed = ElementsOf(dialog);
        for (const Filling& filling : fillings) {
            if (filling.dialog != root)
                continue;
            const std::string variable = "%" + filling.variable + "%";
            for (const Placed& element : placed) {
                const auto label = docs.texts.find(element.node.attribute("label").value());
                if (label == docs.texts.end() || label->second.find(variable) == std::string::npos)
                    continue;
                for (const auto& [id, story] : docs.texts) {
                    bool fills = false;
                    for (const std::string& start : filling.idStarts)
                        fills = fills || id.rfind(start, 0) == 0;
                    if (!fills)
                        continue;
                    std::string text = label->second;
                    text.replace(text.find(variable), variable.size(), story);
                    const std::optional<std::string> problem = FitProblem(element, fonts, WithValues(text));
                    if (!problem)
                        continue;
                    ++measured[root + " " + filling.variable];
                    if (!problem->empty())
                        problems.push_back(element.path + " with " + id + ": " + *problem);
                }
            }
        }
    }
    // Every screen above shows its stories: the career's 59 briefings and 59 stories at least.
    for (const Filling& filling : fillings)
        EXPECT_GE(measured[filling.dialog + " " + filling.variable], 59) << filling.dialog << " " << filling.variable;
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// The box a label's text takes as drawn: its lines wrapped at its font, placed by its alignment
// (the widest line decides the width), or an empty box when the label names no known font.
Box DrawnTextBox(const Placed& text, const Fonts& fonts, const std::u16string& shown)
{
    Kesto::Font* font =
        fonts.Get(text.node.find_child_by_attribute("textattr", "id", "normal").attribute("font").value());
    if (!font)
        return {};
    Kesto::Graphics g(nullptr);
    g.SetFont(font);
    int widest = 0;
    const int height =
        std::min(text.box.h, g.GetWordWrappedHeight(text.box.w, shown,
                                                    text.node.attribute("line_spacing").as_int(-1), &widest));
    widest = std::min(widest, text.box.w);
    const int justify = text.node.attribute("justify").as_int(-1);
    const int valign = text.node.attribute("valign").as_int(-1);
    const int left = justify == 0   ? text.box.x + (text.box.w - widest) / 2
                     : justify == 1 ? text.box.x + text.box.w - widest
                                    : text.box.x;
    const int top = valign == 0   ? text.box.y + (text.box.h - height) / 2
                    : valign == 1 ? text.box.y + text.box.h - height
                                  : text.box.y;
    return {left, top, widest, height};
}

// The opaque pixels (alpha at least half) of an element's own picture, drawn at its box.
bool PictureCovers(const Placed& element, const std::map<std::string, std::string>& textureFiles,
                   const Box& area)
{
    const pugi::xml_node texture = element.node.find_child_by_attribute("texture", "id", "normal");
    const auto file = textureFiles.find(texture.attribute("texture").value());
    if (!texture || file == textureFiles.end())
        return false;
    const std::string bytes = ReadFile(GeneratedFile(file->second));
    Mkdata::Picture picture;
    if (!Mkdata::DecodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()), picture))
        return false;
    const Box over = area.Intersect(element.box);
    for (int y = over.y; y < over.y + over.h; ++y)
        for (int x = over.x; x < over.x + over.w; ++x) {
            const int px = x - element.box.x;
            const int py = y - element.box.y;
            if (px < picture.width && py < picture.height && picture.At(px, py).a >= 128)
                return true;
        }
    return false;
}

// The greeting with the player's name: the name field takes 12 characters, any its font draws, so
// a player may type 12 of the widest of them in the greeting's font (an accented capital such as
// Œ is wider than any ASCII letter). That name fits every label that shows it, and no picture
// drawn after the label (the heroine in front of the book) lies over its text.
TEST(DataLayout, TheLongestNameFitsItsGreetingAndNothingCoversIt)
{
    constexpr size_t kLongestName = 12;
    const Documents docs;
    const Fonts fonts(docs);
    // The fonts of the name fields: a character is typed only when each of them draws it.
    std::vector<Kesto::Font*> fieldFonts;
    for (pugi::xml_node dialog : Dialogs(docs))
        for (pugi::xpath_node field : dialog.select_nodes(".//element[@type='ktedit']")) {
            fieldFonts.push_back(fonts.Get(
                field.node().find_child_by_attribute("textattr", "id", "normal").attribute("font").value()));
            ASSERT_NE(fieldFonts.back(), nullptr) << field.node().attribute("name").value();
        }
    ASSERT_FALSE(fieldFonts.empty());
    auto typed = [&](char16_t c) {
        return std::all_of(fieldFonts.begin(), fieldFonts.end(),
                           [c](Kesto::Font* font) { return font->CharWidth(c) > 0; });
    };
    std::map<std::string, std::string> textureFiles;
    for (pugi::xml_node entry : docs.ui.child("root").children("texture"))
        textureFiles[entry.attribute("id").value()] = entry.attribute("file").value();
    const std::string variable = "%profile_name%";
    std::vector<std::string> problems;
    int greetings = 0;
    for (pugi::xml_node dialog : Dialogs(docs)) {
        const std::vector<Placed> placed = ElementsOf(dialog);
        for (size_t i = 0; i < placed.size(); ++i) {
            const Placed& text = placed[i];
            const auto label = docs.texts.find(text.node.attribute("label").value());
            if (label == docs.texts.end() || label->second.find(variable) == std::string::npos)
                continue;
            Kesto::Font* font = fonts.Get(
                text.node.find_child_by_attribute("textattr", "id", "normal").attribute("font").value());
            ASSERT_NE(font, nullptr) << text.path;
            char16_t widest = u'A';
            for (char16_t c = 33; c < 0xFFFF; ++c)
                if (typed(c) &&
                    font->StringWidth(std::u16string(1, c)) > font->StringWidth(std::u16string(1, widest)))
                    widest = c;
            std::u16string shown = Mkdata::Utf8To16(label->second);
            const std::u16string name16 = Mkdata::Utf8To16(variable);
            shown.replace(shown.find(name16), name16.size(), std::u16string(kLongestName, widest));
            ++greetings;
            const std::optional<std::string> problem = FitProblem(text, fonts, shown);
            if (problem && !problem->empty())
                problems.push_back(text.path + ": " + *problem);
            const Box drawn = DrawnTextBox(text, fonts, shown);
            for (size_t j = i + 1; j < placed.size(); ++j) {
                const Placed& later = placed[j];
                if (IsBelow(later.path, text.path) || !later.hiddenBy.empty() ||
                    drawn.Intersect(later.box).Empty())
                    continue;
                if (PictureCovers(later, textureFiles, drawn))
                    problems.push_back(text.path + " lies under " + later.path);
            }
        }
    }
    EXPECT_GT(greetings, 0);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// A text keeps a clear gap above a control the player clicks under it: text standing on a
// button's edge reads as part of it (a four-line hint on its OK). The gap is measured from the
// text as drawn, its lines wrapped at its font and placed by its vertical alignment. A text laid
// over its control (a day's number on its button) is the control's own.
TEST(DataLayout, TextsKeepAGapAboveTheControlsUnderThem)
{
    constexpr int kGap = 8;
    const Documents docs;
    const Fonts fonts(docs);
    std::vector<std::string> problems;
    int pairs = 0;
    for (pugi::xml_node dialog : Dialogs(docs)) {
        const std::vector<Placed> placed = ElementsOf(dialog);
        for (const Placed& text : placed) {
            const auto label = docs.texts.find(text.node.attribute("label").value());
            if (label == docs.texts.end() || std::string(text.node.attribute("type").value()) != "kttext")
                continue;
            Kesto::Font* font = fonts.Get(
                text.node.find_child_by_attribute("textattr", "id", "normal").attribute("font").value());
            if (!font)
                continue;
            Kesto::Graphics g(nullptr);
            g.SetFont(font);
            const int height = std::min(
                text.box.h,
                g.GetWordWrappedHeight(text.box.w, WithValues(label->second), text.node.attribute("line_spacing").as_int(-1)));
            const int valign = text.node.attribute("valign").as_int(-1);
            const int top = valign == 0 ? text.box.y + (text.box.h - height) / 2
                            : valign == 1 ? text.box.y + text.box.h - height
                                          : text.box.y;
            const int bottom = top + height;
            for (const Placed& control : placed) {
                if (!Clickable(control.node) || control.node.parent() != text.node.parent() ||
                    control.box.y < text.box.y || !text.box.Intersect(control.box).Empty() ||
                    control.box.x >= text.box.x + text.box.w || text.box.x >= control.box.x + control.box.w)
                    continue;
                ++pairs;
                if (control.box.y - bottom < kGap)
                    problems.push_back(text.path + " ends " + std::to_string(control.box.y - bottom) +
                                       " px above " + control.path);
            }
        }
    }
    EXPECT_GT(pairs, 20);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// The sizes of the floor's sprite sheets of those names, as the art generator's recipe
// ("sheet NAME ... size=WxH ...") gives them.
std::map<std::string, std::pair<int, int>> SpriteSizes(const std::set<std::string>& names)
{
    std::map<std::string, std::pair<int, int>> sizes;
    std::istringstream recipe(ReadFile(fs::path(KESTO_DATA_SOURCES) / "sprites" / "floor.txt"));
    for (std::string line; std::getline(recipe, line);) {
        std::istringstream words(line);
        std::string command, name, word;
        words >> command >> name;
        if (command != "sheet" || !names.count(name))
            continue;
        while (words >> word) {
            int width = 0, height = 0;
            if (std::sscanf(word.c_str(), "size=%dx%d", &width, &height) == 2)
                sizes[name] = {width, height};
        }
    }
    return sizes;
}

// The box of a scene part as the floor draws it: its offset and its sprite's size.
Box PartBox(pugi::xml_node part, int width, int height)
{
    return {part.attribute("offs_x").as_int(), part.attribute("offs_y").as_int(), width, height};
}

// What a cafe's floor shows that the player must see: each clickable place (its region's bounds)
// and each bubble and meter over a guest or a cook, at the size the art generator draws it.
struct FloorThing
{
    std::string owner; // the guest, cook or place it belongs to
    std::string what;
    Box box;
};

// Every scene of the levels once, with its things.
std::map<std::string, std::vector<FloorThing>> FloorThings()
{
    const std::map<std::string, std::pair<int, int>> sizes = SpriteSizes(
        {"status_bubble", "status_hp_client_back", "status_hp_client", "status_hp_client_smile",
         "status_hp_worker_back", "status_hp_worker"});
    EXPECT_EQ(sizes.size(), 6u);
    std::map<std::string, std::vector<FloorThing>> scenes;
    for (const auto& level : AllLevels()) {
        const std::string scene = level->Level().attribute("doc").value();
        if (scenes.count(scene))
            continue;
        std::vector<FloorThing>& things = scenes[scene];
        for (pugi::xml_node object : level->Root().child("objects").children("object")) {
            std::string owner = object.attribute("name").value();
            // "status_bubble_worker01" and "status_hp_worker01" show over "worker01".
            for (const char* prefix : {"status_bubble_", "status_hp_"})
                if (owner.rfind(prefix, 0) == 0)
                    owner = owner.substr(std::string(prefix).size());
            if (IsPickClass(object.attribute("class").value()) && object.attribute("rgn")) {
                int left = kScreenWidth, top = kScreenHeight, right = 0, bottom = 0;
                for (const auto& [x, y] : Region(object)) {
                    left = std::min(left, x), top = std::min(top, y);
                    right = std::max(right, x), bottom = std::max(bottom, y);
                }
                if (right > left && bottom > top)
                    things.push_back({owner, "place", Box{left, top, right - left, bottom - top}});
            }
            for (pugi::xml_node part : object.children("part")) {
                const auto size = sizes.find(part.attribute("name").value());
                if (size != sizes.end())
                    things.push_back({owner, size->first, PartBox(part, size->second.first, size->second.second)});
            }
        }
    }
    return scenes;
}

// The HUD's panels that stay up while the floor plays, each with what it holds: a part of a
// panel that reaches out of its box (a button shown later) covers the floor as well. `career`
// holds those a career level shows beside the task badges, `survival` those a survival run shows.
struct HudPanels
{
    std::vector<std::pair<std::string, Box>> career, survival;
};

HudPanels PanelsOf(pugi::xml_node hud)
{
    HudPanels panels;
    auto add = [&hud](const char* name, std::vector<std::pair<std::string, Box>>& out) {
        const pugi::xml_node panel = hud.find_child_by_attribute("element", "name", name);
        EXPECT_TRUE(panel) << name;
        if (!panel)
            return;
        std::vector<Placed> parts;
        const Box box = BoxOf(panel, 0, 0);
        parts.push_back({panel, box, name, ""});
        Walk(panel, box.x, box.y, name, "", parts);
        for (const Placed& part : parts)
            out.emplace_back(part.path, part.box);
    };
    for (const char* name : {"left_part", "right_part", "menu_btn", "skip_tutorial_dlg"})
        add(name, panels.career);
    for (const char* name : {"left_survival_part", "survival_life", "right_part", "menu_btn"})
        add(name, panels.survival);
    return panels;
}

constexpr int kTaskKinds = 5;

// The task badges as a career level lays them out with every kind counted: slot i at
// Match3PosX + i x (the first badge's width) in the task panel, at the panel's top, each the
// size of the first badge.
std::vector<std::pair<std::string, Box>> TaskBadges(const Documents& docs)
{
    std::vector<std::pair<std::string, Box>> badges;
    const pugi::xml_node constant = docs.effect.child("effects").child("constants").find_child_by_attribute(
        "const", "name", "Match3PosX");
    EXPECT_TRUE(constant) << "no Match3PosX";
    const pugi::xml_node panel = docs.Dialog("hud").find_child_by_attribute("element", "name", "achievments");
    EXPECT_TRUE(panel) << "no task panel";
    const pugi::xml_node first = panel.find_child_by_attribute("element", "name", "achiev_1");
    EXPECT_TRUE(first) << "no first task badge";
    if (!constant || !first)
        return badges;
    const float left = constant.attribute("val").as_float();
    const Box panelBox = BoxOf(panel, 0, 0);
    const Box size = BoxOf(first, 0, 0);
    for (int slot = 0; slot < kTaskKinds; ++slot)
        badges.emplace_back("task badge " + std::to_string(slot + 1),
                            Box{panelBox.x + int(left + float(slot * size.w)), panelBox.y, size.w, size.h});
    return badges;
}

// Every cafe's floor is checked against every panel, whichever mode and day show it: a floor
// serves both the career and survival, and the tutorial's panel must not depend on its day. The
// task badges of a career level stay up with the panels: all five cover no floor, and no panel
// the career shows covers them.
TEST(DataLayout, NoHudPanelCoversTheFloorsPlacesOrBubbles)
{
    const Documents docs;
    const pugi::xml_node hud = docs.Dialog("hud");
    ASSERT_TRUE(hud);
    const HudPanels hudPanels = PanelsOf(hud);
    const std::vector<std::pair<std::string, Box>> badges = TaskBadges(docs);
    ASSERT_EQ(badges.size(), size_t(kTaskKinds));
    std::vector<std::pair<std::string, Box>> panels = hudPanels.career;
    panels.insert(panels.end(), hudPanels.survival.begin(), hudPanels.survival.end());
    panels.insert(panels.end(), badges.begin(), badges.end());
    std::set<std::string> problems;
    const auto scenes = FloorThings();
    for (const auto& [scene, things] : scenes)
        for (const FloorThing& thing : things) {
            const std::string where = scene + " " + thing.owner + " " + thing.what;
            const Box onScreen = thing.box.Intersect({0, 0, kScreenWidth, kScreenHeight});
            if (onScreen.w != thing.box.w || onScreen.h != thing.box.h)
                problems.insert(where + " leaves the screen");
            for (const auto& [panel, panelBox] : panels)
                if (!thing.box.Intersect(panelBox).Empty())
                    problems.insert(where + " under the HUD's " + panel);
        }
    for (const auto& [badge, badgeBox] : badges) {
        const Box onScreen = badgeBox.Intersect({0, 0, kScreenWidth, kScreenHeight});
        if (onScreen.w != badgeBox.w || onScreen.h != badgeBox.h)
            problems.insert(badge + " leaves the screen");
        for (const auto& [panel, panelBox] : hudPanels.career)
            if (!badgeBox.Intersect(panelBox).Empty())
                problems.insert(badge + " under the HUD's " + panel);
    }
    EXPECT_EQ(scenes.size(), 3u);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// A task badge shows two cells of the task sheet on each other (its kind's progress and its
// number or the done mark), drawn from the badge's corner at the cell's full size: whatever of a
// cell draws lies inside the badge's box, or the badge covers more than its box says.
TEST(DataLayout, TheTaskSheetDrawsInsideTheBadges)
{
    constexpr int kCellWidth = 60;
    constexpr int kCellHeight = 90;
    const Documents docs;
    const std::vector<std::pair<std::string, Box>> badges = TaskBadges(docs);
    ASSERT_FALSE(badges.empty());
    const Box badge = badges.front().second;
    const pugi::xml_node entry = docs.ui.child("root").find_child_by_attribute("texture", "id", "achievment");
    ASSERT_TRUE(entry);
    const std::string png = ReadFile(GeneratedFile(entry.attribute("file").value()));
    Mkdata::Picture sheet;
    ASSERT_TRUE(Mkdata::DecodePng(std::vector<uint8_t>(png.begin(), png.end()), sheet));
    ASSERT_GE(sheet.width, 9 * kCellWidth);
    ASSERT_GE(sheet.height, 9 * kCellHeight);
    // The cells a badge shows: the numbers 1 to 9 (row 1), each kind's progress (rows 2 to 7) and
    // the done mark (row 8, column 0).
    std::vector<std::pair<int, int>> cells{{0, 8}};
    for (int column = 0; column < 9; ++column)
        cells.emplace_back(column, 1);
    for (int kind = 0; kind < kTaskKinds; ++kind)
        for (int row = 2; row <= 7; ++row)
            cells.emplace_back(kind, row);
    std::vector<std::string> problems;
    for (const auto& [column, row] : cells) {
        int drawn = 0;
        int lowest = -1, rightmost = -1;
        for (int y = 0; y < kCellHeight; ++y)
            for (int x = 0; x < kCellWidth; ++x)
                if (sheet.At(column * kCellWidth + x, row * kCellHeight + y).a != 0) {
                    ++drawn;
                    lowest = std::max(lowest, y);
                    rightmost = std::max(rightmost, x);
                }
        const std::string cell = "cell " + std::to_string(column) + "," + std::to_string(row);
        if (drawn == 0)
            problems.push_back(cell + " is empty");
        else if (lowest >= badge.h || rightmost >= badge.w)
            problems.push_back(cell + " draws to " + std::to_string(rightmost) + "," + std::to_string(lowest) +
                               ", outside a badge of " + std::to_string(badge.w) + "x" + std::to_string(badge.h));
    }
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// The drawn parts of every tutorial hint of the HUD, each as "hint" and its box.
std::vector<std::pair<std::string, Box>> HintParts(pugi::xml_node hud)
{
    std::vector<std::pair<std::string, Box>> drawn;
    for (pugi::xml_node hint : hud.children("element")) {
        const std::string name = hint.attribute("name").value();
        if (name.rfind("tutorial", 0) != 0)
            continue;
        std::vector<Placed> parts;
        const Box box = BoxOf(hint, 0, 0);
        parts.push_back({hint, box, name, ""});
        Walk(hint, box.x, box.y, name, "", parts);
        for (const Placed& part : parts)
            if (Draws(part.node))
                drawn.emplace_back(name, part.box);
    }
    return drawn;
}

bool IsBonusHint(const std::string& name)
{
    return name.rfind("tutorial_bonus_", 0) == 0;
}

// A tutorial hint shows while the floor plays: none covers a task badge or a panel of the HUD,
// and a bonus hint, which comes in whichever cafe earns a bonus first, covers no cook's bubble
// or meter there (what the cooks make and how tidy they are is read while it stands).
TEST(DataLayout, NoHintCoversACooksBubbleABadgeOrAPanel)
{
    const Documents docs;
    const pugi::xml_node hud = docs.Dialog("hud");
    ASSERT_TRUE(hud);
    const HudPanels hudPanels = PanelsOf(hud);
    std::vector<std::pair<std::string, Box>> covered = TaskBadges(docs);
    covered.insert(covered.end(), hudPanels.career.begin(), hudPanels.career.end());
    covered.insert(covered.end(), hudPanels.survival.begin(), hudPanels.survival.end());
    std::vector<std::pair<std::string, Box>> cooks;
    for (const auto& [scene, things] : FloorThings())
        for (const FloorThing& thing : things)
            if (thing.what != "place" && thing.owner.rfind("worker", 0) == 0)
                cooks.emplace_back(scene + " " + thing.owner + " " + thing.what, thing.box);
    std::set<std::string> problems, hints;
    for (const auto& [name, part] : HintParts(hud)) {
        hints.insert(name);
        for (const auto& [what, whatBox] : covered)
            if (!part.Intersect(whatBox).Empty())
                problems.insert(name + " over " + what);
        if (IsBonusHint(name))
            for (const auto& [what, whatBox] : cooks)
                if (!part.Intersect(whatBox).Empty())
                    problems.insert(name + " over " + what);
    }
    EXPECT_GT(hints.size(), 30u);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// Where the heroine stands to work at each place of a scene (her picture over the place's
// access point), each as "the heroine at PLACE" and its box.
std::vector<std::pair<std::string, Box>> HeroineStands(pugi::xml_node scene)
{
    const std::map<std::string, std::pair<int, int>> sizes = SpriteSizes({"boss"});
    EXPECT_EQ(sizes.size(), 1u);
    const auto size = sizes.find("boss");
    std::vector<std::pair<std::string, Box>> stands;
    if (size == sizes.end())
        return stands;
    pugi::xml_node heroine;
    for (pugi::xml_node object : scene.child("objects").children("object"))
        if (std::string(object.attribute("class").value()) == "boss")
            heroine = object;
    const pugi::xml_node picture = heroine.find_child_by_attribute("part", "name", "boss");
    EXPECT_TRUE(picture) << "no heroine";
    for (pugi::xml_node object : scene.child("objects").children("object"))
        for (pugi::xml_node point : object.children("point"))
            if (std::string(point.attribute("owner").value()) == "boss")
                stands.emplace_back("the heroine at " + std::string(object.attribute("name").value()),
                                    Box{point.attribute("offs_x").as_int() + picture.attribute("offs_x").as_int(),
                                        point.attribute("offs_y").as_int() + picture.attribute("offs_y").as_int(),
                                        size->second.first, size->second.second});
    return stands;
}

// A hint covers the heroine when it hides this share of her picture (a corner of her is no
// finding; the play harness watches her as she walks, HintCoverage).
constexpr double kHeroineCoveredShare = 0.3;

// A hint shows where its lesson plays: the first day's hints in the first cafe, the bonus hints
// in whichever cafe earns its bonus first, so in every cafe. There no hint covers any place (a
// cook's table with the cook behind it, a guest's place at the bar or at a group table with the
// guests on it, the wash stand, the trash bin, the stores), nor a bubble or a patience or
// tidiness meter over a guest or a cook, nor the heroine where she stands to work at a place
// (a bonus lesson holds the game while she finishes her way there). A hint's arrow points at
// its place from beside it, so the place it points at stays in sight as well.
TEST(DataLayout, NoHintCoversWhatTheCafesShow)
{
    const Documents docs;
    const pugi::xml_node hud = docs.Dialog("hud");
    ASSERT_TRUE(hud);
    const auto scenes = FloorThings();
    ASSERT_EQ(scenes.size(), 3u);
    std::map<std::string, pugi::xml_node> sceneRoots;
    for (const auto& level : AllLevels())
        sceneRoots.emplace(level->Level().attribute("doc").value(), level->Root());
    int cooks = 0, guests = 0;
    for (const FloorThing& thing : scenes.at("levels\\cafe1.xml")) {
        cooks += thing.what == "status_hp_worker" ? 1 : 0;
        guests += thing.what == "status_hp_client" ? 1 : 0;
    }
    EXPECT_EQ(cooks, 3);
    EXPECT_EQ(guests, 5);
    std::set<std::string> problems, bonusHints;
    for (const auto& [scene, things] : scenes) {
        const std::vector<std::pair<std::string, Box>> stands = HeroineStands(sceneRoots.at(scene));
        EXPECT_GT(stands.size(), 10u) << scene;
        for (const auto& [name, part] : HintParts(hud)) {
            if (!IsBonusHint(name) && scene != "levels\\cafe1.xml")
                continue;
            if (IsBonusHint(name))
                bonusHints.insert(name);
            for (const FloorThing& thing : things)
                if (!part.Intersect(thing.box).Empty())
                    problems.insert(scene + ": " + name + " over " + thing.owner + " " + thing.what);
            for (const auto& [heroine, box] : stands) {
                const Box covered = part.Intersect(box);
                if (double(covered.w) * covered.h >= kHeroineCoveredShare * box.w * box.h)
                    problems.insert(scene + ": " + name + " over " + heroine);
            }
        }
    }
    EXPECT_EQ(bonusHints.size(), 4u);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// The career map's right page shows the chosen day's picture and the task medals earned on it,
// drawn at 0.7 of their size: a widget's scale takes its place with it (about the page's
// corner), so a medal whose place is (x, y) draws from the page's corner plus 0.7 (x, y). Each
// medal lies wholly inside the day's picture, on the map's page and on its copy under a turning
// page: the first four wherever they line up (from CareerAchievX, CareerAchievW apart, at
// CareerAchievY, in any of the first four slots), the fifth at its own place.
TEST(DataLayout, TheCareerMapsMedalsLieInsideTheDaysPicture)
{
    const Documents docs;
    const pugi::xml_node constants = docs.effect.child("effects").child("constants");
    const auto constant = [&constants](const char* name) {
        const pugi::xml_node found = constants.find_child_by_attribute("const", "name", name);
        EXPECT_TRUE(found) << name;
        return int(found.attribute("val").as_float());
    };
    const int left = constant("CareerAchievX");
    const int top = constant("CareerAchievY");
    const int step = constant("CareerAchievW");
    const pugi::xml_node map = docs.Dialog("career_menu");
    ASSERT_TRUE(map);
    const char* const medals[] = {"achiev_flash_active", "achiev_clean_active", "achiev_expert_active",
                                  "achiev_match_active", "achiev_mega_active"};
    std::vector<std::string> problems;
    int pages = 0;
    for (const char* spread : {"career_dlg", "career_dlg_fake"}) {
        const pugi::xml_node dialog = map.find_child_by_attribute("element", "name", spread);
        const pugi::xml_node page = dialog.find_child_by_attribute("element", "name", "right_page");
        ASSERT_TRUE(page) << spread;
        ++pages;
        const Box pageBox = BoxOf(page, BoxOf(dialog, 0, 0).x, BoxOf(dialog, 0, 0).y);
        const pugi::xml_node photo = page.find_child_by_attribute("element", "name", "photo_briefing");
        ASSERT_TRUE(photo) << spread;
        ASSERT_EQ(photo.attribute("scale").as_float(1.0f), 1.0f);
        const Box picture = BoxOf(photo, pageBox.x, pageBox.y);
        for (int i = 0; i < 5; ++i) {
            const pugi::xml_node medal = page.find_child_by_attribute("element", "name", medals[i]);
            ASSERT_TRUE(medal) << spread << " " << medals[i];
            ASSERT_FALSE(medal.attribute("scalepointx") || medal.attribute("scalepointy")) << medals[i];
            const float scale = medal.attribute("scale").as_float(1.0f);
            std::vector<std::pair<int, int>> places;
            if (i < 4)
                for (int slot = 0; slot <= i; ++slot)
                    places.emplace_back(left + slot * step, top);
            else
                places.emplace_back(medal.attribute("x").as_int(), medal.attribute("y").as_int());
            for (const auto& [x, y] : places) {
                const Box drawn{pageBox.x + int(float(x) * scale), pageBox.y + int(float(y) * scale),
                                int(float(medal.attribute("width").as_int()) * scale + 0.5f),
                                int(float(medal.attribute("height").as_int()) * scale + 0.5f)};
                const Box inside = drawn.Intersect(picture);
                if (inside.w != drawn.w || inside.h != drawn.h)
                    problems.push_back(std::string(spread) + " " + medals[i] + " at " + std::to_string(x) + "," +
                                       std::to_string(y) + " draws " + std::to_string(drawn.x) + "," +
                                       std::to_string(drawn.y) + " " + std::to_string(drawn.w) + "x" +
                                       std::to_string(drawn.h) + ", outside the picture " + std::to_string(picture.x) +
                                       "," + std::to_string(picture.y) + " " + std::to_string(picture.w) + "x" +
                                       std::to_string(picture.h));
            }
        }
    }
    EXPECT_EQ(pages, 2);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// A bubble or a meter over one guest or cook never hides another's: a guest's face drawn over
// the next guest's patience bar at the bar, a cook's bubble over the next cook's meter.
TEST(DataLayout, TheBubblesAndMetersOfNeighboursStayApart)
{
    // The first overlap of each pair of neighbours.
    std::map<std::string, std::string> problems;
    for (const auto& [scene, things] : FloorThings())
        for (const FloorThing& a : things)
            for (const FloorThing& b : things)
                if (a.what != "place" && b.what != "place" && a.owner < b.owner &&
                    !a.box.Intersect(b.box).Empty())
                    problems.emplace(scene + " " + a.owner + " and " + b.owner, a.what + " over " + b.what);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// A page of a book clips what it holds at its edges: a picture on a page stands wholly between
// the page's top and bottom, or its feet are cut off (the heroine's shoes once were). Sideways a
// picture may lean over the spine or out past the cover, where its own transparent margin lies.
TEST(DataLayout, EveryPictureOnABookPageStandsWhollyOnIt)
{
    const Documents docs;
    std::vector<std::string> problems;
    int pictures = 0;
    for (pugi::xml_node dialog : Dialogs(docs)) {
        std::vector<Placed> placed;
        Walk(dialog, 0, 0, dialog.attribute("name").value(), "", placed);
        for (const Placed& page : placed) {
            const std::string name = page.node.attribute("name").value();
            if (name != "left_page" && name != "right_page")
                continue;
            for (const Placed& element : placed) {
                if (element.node.parent() != page.node || !element.node.child("texture"))
                    continue;
                ++pictures;
                if (element.box.y < page.box.y || element.box.y + element.box.h > page.box.y + page.box.h)
                    problems.push_back(element.path + " spans y " +
                                       std::to_string(element.box.y - page.box.y) + " to " +
                                       std::to_string(element.box.y + element.box.h - page.box.y) +
                                       " of a page " + std::to_string(page.box.h) + " high");
            }
        }
    }
    EXPECT_GT(pictures, 0);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

} // namespace
} // namespace DataTest
