// The cafes and their levels, from levels/*: one layout file per cafe (LayoutFile.h) becomes
// the cafe's scene document, and the difficulty table levels/levels.txt becomes the career
// levels cfg\l001.xml ... and the survival levels cfg\e001.xml ...
//
// The difficulty table, in the recipe format:
//   cafe N LAYOUT                      cafe N is laid out by levels/LAYOUT
//   career N cafe=C KEY=VALUE...        one row per career level:
//       workers=SKIN,...                the cooks at worker01, worker02, ... (their skins)
//       use=NAME,...                    further optional objects of the layout (stores, machines)
//       stand=N family=N                generated arrivals of single customers and of groups
//       start=S span=S                  the arrival window in seconds of the level
//       looks=SKIN,... groupmax=N vips=N  customer looks, persons per group, VIP arrivals
//       menu=CODE,... maxorders=N       what customers order, and how many orders each at most
//       normal=F expert=F               the goals as fractions of what a perfect player earns
//       minrise=F maxrise=F             ... kept at least F (and a dollar) and at most F above
//                                       the goals of the cafe's day before (never below them)
//       tasks=KIND:N,...  weights=KIND:W,...  belt=PX   level tasks, token weights, belt speed
//       upgrade=func|vis  onstart=NAME  onfinish=NAME  boss_speed=PX  seed=N
//       patience=F  penalty=F           every customer's patience lasts F times as long, and a
//                                       customer who walks out costs F times the penalty
//   event time=S type=client|family persons=SKIN,... orders=CODE,... [vip=1]
//                                       an arrival written before the generated ones
//   override_worker name=SKIN KEY=VALUE...  /  override_client name=SKIN KEY=VALUE...
//   survival N KEY=VALUE...             a survival cafe (workers, use, tasks, weights, belt,
//                                       normal, expert as money), then:
//   stage num=N [upgrade=func|vis] [objects=NAME,...]
//   order_template name=NAME stand=W [sit=W]
//   order_list section=stand|sit prob=W options=CODE:W,...
//   flow points=N                       a stage of the arrival templates with its money target
//   arrival type=client|family persons=SKIN,... prob=W min=S max=S template=NAME
#include "tools/mkdata/Documents.h"
#include "tools/mkdata/Expand.h"
#include "tools/mkdata/Families.h"
#include "tools/mkdata/LayoutFile.h"
#include "tools/mkdata/SourceError.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace Mkdata {

namespace fs = std::filesystem;

namespace {

// Cuts text at its commas and drops empty items, so "a,,b," gives a and b, and an empty text gives
// an empty list. Spaces are kept as part of an item.
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    size_t start = 0;
    // After a trailing comma start equals text.size(), a position where find and substr are still
    // valid and give an empty item; hence <= rather than <.
    while (start <= text.size() && !text.empty()) {
        const size_t comma = text.find(',', start);
        // For the last item comma is npos, so the length wraps to a huge number and substr stops
        // at the end of the text.
        const std::string item = text.substr(start, comma - start);
        if (!item.empty())
            items.push_back(item);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return items;
}

// The deterministic generator of the schedules (the same sources always give the same levels).
class Dice
{
public:
    // Scrambles the seed so that neighbouring level numbers start from distant states. The added
    // constant gives seed 0 a usable start, since a state of zero would stay zero through the
    // shifts in Next.
    explicit Dice(uint64_t seed) : mState(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    // One xorshift step followed by a multiplication. The constants and the order of the shifts
    // fix the number sequence, so touching them changes the generated schedules.
    uint64_t Next()
    {
        mState ^= mState >> 12;
        mState ^= mState << 25;
        mState ^= mState >> 27;
        return mState * 2685821657736338717ull;
    }
    // 0 .. count-1
    size_t Pick(size_t count) { return count ? static_cast<size_t>(Next() % count) : 0; }
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53: the result is
    // at least 0 and below 1.
    double Unit() { return double(Next() >> 11) / double(1ull << 53); }

private:
    uint64_t mState;
};

// Deals each of `count` choices once per round, in an order the dice shuffle anew every round: a
// schedule mixes its looks, dishes and group sizes evenly, so what a day is worth follows its
// row of the table rather than the luck of its draws.
class Deck
{
public:
    // The deck starts without cards, so the first Deal shuffles. It keeps a reference to the dice,
    // which must outlive it; decks sharing one dice influence each other through the order of
    // their draws.
    Deck(Dice& dice, size_t count) : mDice(dice), mCount(count) {}
    // Returns an index from 0 to mCount - 1. With mCount 3, the first three calls return 0, 1 and
    // 2 in some order, and the fourth begins a new shuffle. An empty deck returns 0 without a
    // draw, so callers must not index an empty list with it.
    size_t Deal()
    {
        if (mCount == 0)
            return 0;
        if (mNext == mCards.size()) {
            mCards.resize(mCount);
            for (size_t i = 0; i < mCount; ++i)
                mCards[i] = i;
            // Fisher-Yates shuffle: position i - 1 swaps with one of the positions 0 to i - 1. It
            // takes mCount - 1 draws from the dice, so a deck of one card takes none.
            for (size_t i = mCount; i > 1; --i)
                std::swap(mCards[i - 1], mCards[mDice.Pick(i)]);
            mNext = 0;
        }
        return mCards[mNext++];
    }

private:
    Dice& mDice;
    size_t mCount;
    std::vector<size_t> mCards;
    size_t mNext = 0;
};

// One table line with its KEY=VALUE words in a map. The line is kept beside them so that errors
// found much later, while a level is written, can still be reported against the source line.
struct Row
{
    RecipeLine line;
    std::map<std::string, std::string> keys;

    std::string Text(const std::string& key, const std::string& fallback = "") const
    {
        const auto found = keys.find(key);
        return found == keys.end() ? fallback : found->second;
    }
    // The fallback applies when the key is absent; a value that is present goes through the line's
    // own number parsing, which gets the key for its message.
    double Number(const std::string& key, double fallback) const
    {
        const auto found = keys.find(key);
        return found == keys.end() ? fallback : line.OptionNumber(key, found->second);
    }
    // Goes through Number and then refuses fractions: 2.0 passes as 2, while 2.5 fails.
    int Int(const std::string& key, int fallback) const
    {
        const double value = Number(key, fallback);
        if (value != std::floor(value))
            line.Fail(key + " is not a whole number");
        return static_cast<int>(value);
    }
};

// Reads the words from index from on; those before it are positional, such as the level number.
// When a key is repeated, the last value wins.
Row MakeRow(const RecipeLine& line, size_t from)
{
    Row row{line, {}};
    for (const auto& [key, value] : ReadAttributes(line, from))
        row.keys[key] = value;
    return row;
}

// One arrival, either written in the table or made by Generate. Both kinds share one list, so the
// income and the output treat them alike. The time is in seconds of the level.
struct Event
{
    double time = 0;
    std::string type;
    std::vector<std::string> persons;
    std::vector<std::string> orders;
    bool vip = false;
};

// A survival stage. Its objects are just the ones named on the line; those that come along through
// "with" are worked out in WriteLevel. The line is kept for error messages.
struct Stage
{
    RecipeLine line;
    int num = 0;
    std::string upgrade;
    std::vector<std::string> objects;
};

// A level row together with the lines that follow it up to the next level row. The pugi document
// inside cannot be copied, so a Level has to be moved.
struct Level
{
    Row row;
    bool survival = false;
    int number = 0;
    int cafe = 0;
    std::vector<Event> events;
    std::vector<Row> workerOverrides;
    std::vector<Row> clientOverrides;
    std::vector<Stage> stages;
    // Filled by AddFlow while the table is read and copied into the level's document by
    // WriteLevel. It stays empty for career levels.
    pugi::xml_document flow; // survival: the templates and stages of events_queue
};

// What the configuration says about the customers and cooks.
struct Config
{
    // Only the first of the three prices, green, enters the income calculation. The keys also
    // serve as the list of known customer skins.
    std::map<std::string, std::array<int, 3>> prices; // skin -> green, yellow, red
    std::map<std::string, double> patienceSpeeds;     // skin -> patience lost per second
    std::map<std::string, int> losses;                // skin -> walk-out penalty
    std::map<std::string, std::string> products;      // worker skin -> product code
    std::set<std::string> periodItems;
};

// Loads the expanded cfg.xml into lookup tables. A missing number reads as 0, and when a name
// occurs twice the later record replaces the earlier one.
Config ReadConfig(const std::string& sources)
{
    Config config;
    const fs::path path = fs::path(sources) / "documents" / "data" / "cfg" / "cfg.xml";
    pugi::xml_document document;
    LoadExpandedDocument(path.string(), "cfg.xml", document);
    pugi::xml_node root = document.child("root");
    for (pugi::xml_node client : root.child("clients").children("client"))
        config.prices[client.attribute("name").value()] = {client.attribute("client_money01_g").as_int(),
                                                           client.attribute("client_money01_y").as_int(),
                                                           client.attribute("client_money01_r").as_int()};
    // Fills both maps from the same client elements as prices, so the three have the same keys.
    // WriteLevel relies on this when it looks up a loss by a skin taken from patienceSpeeds.
    for (pugi::xml_node client : root.child("clients").children("client")) {
        config.patienceSpeeds[client.attribute("name").value()] = client.attribute("client_patience_speed").as_double();
        config.losses[client.attribute("name").value()] = client.attribute("client_losses_money").as_int();
    }
    for (pugi::xml_node worker : root.child("workers").children("worker"))
        config.products[worker.attribute("name").value()] = worker.attribute("product").value();
    for (pugi::xml_node item : root.child("period_items").children("period_item"))
        config.periodItems.insert(item.attribute("name").value());
    return config;
}

// A code as a customer order names it: four digits, a single product or two different ones,
// larger half first.
bool IsOrderCode(const std::string& code)
{
    if (code.size() != 4 || code.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int a = std::stoi(code.substr(0, 2));
    const int b = std::stoi(code.substr(2, 2));
    // So 1200 and 1203 pass, while 0312 (smaller half first), 1212 (twice the same) and 0000 fail.
    return a > 0 && (b == 0 || a > b);
}

// The objects of a layout present in a level: the fixed ones, the optional ones the level uses
// and those that come with a present object.
std::set<std::string> PresentObjects(const Layout& layout, const std::set<std::string>& used)
{
    // Repeats over the objects until a pass adds nothing, because an object may come with one
    // listed after it. If A comes with B, B with C, and C is fixed, the list A, B, C gains C in
    // the first pass, B in the second and A in the third. Objects that come with each other in a
    // circle are never added, and the loop still ends.
    std::set<std::string> present;
    bool grew = true;
    while (grew) {
        grew = false;
        for (const LayoutObject& object : layout.objects) {
            if (present.count(object.name))
                continue;
            bool in = false;
            // "with" takes precedence: such an object follows its partner, and neither its
            // optional flag nor its name in used makes a difference.
            if (!object.with.empty())
                in = present.count(object.with) > 0;
            else
                in = !object.optional || used.count(object.name) > 0;
            if (in) {
                present.insert(object.name);
                grew = true;
            }
        }
    }
    return present;
}

// Appends without looking for an attribute of the same name, so setting a key twice on one node
// would write it twice.
void Attr(pugi::xml_node node, const char* key, const std::string& value)
{
    node.append_attribute(key).set_value(value.c_str());
}

// Works in two phases: ReadTable gathers the layouts and levels, then the scenes and levels are
// written. The levels are written in table order, which matters because the goals of a career
// level build on those of the one before it.
class LevelMaker
{
public:
    LevelMaker(Context& context) : mContext(context), mConfig(ReadConfig(context.sources)) {}

    void Run()
    {
        const fs::path folder = fs::path(mContext.sources) / "levels";
        const std::string shownFolder = (fs::path(mContext.sources).filename() / "levels").generic_string();
        const fs::path table = folder / "levels.txt";
        if (!fs::is_regular_file(table))
            throw SourceError(shownFolder + "/levels.txt", 0, "the difficulty table is missing");
        ReadTable(table.string(), shownFolder + "/levels.txt", folder, shownFolder);
        // A scene is written for each cafe of the table, whether or not a level uses it. The scene
        // path has the game's backslashes, which become slashes for the output path.
        for (const auto& [cafe, layout] : mLayouts) {
            std::string path = layout.scenePath;
            std::replace(path.begin(), path.end(), '\\', '/');
            mContext.out.Write("data/" + path, SceneDocument(layout));
        }
        for (Level& level : mLevels)
            WriteLevel(level);
    }

private:
    void ReadTable(const std::string& path, const std::string& shown, const fs::path& folder,
                   const std::string& shownFolder)
    {
        for (const RecipeLine& line : ReadRecipeFile(path, shown)) {
            // Commands fall into three groups: a cafe, a new level, and lines that add to the
            // level read last. The order of the table therefore carries meaning.
            const std::string& command = line.words[0];
            if (command == "cafe") {
                const int cafe = line.Int(1, "cafe number");
                const std::string file = line.Word(2, "layout file");
                // A second line with the same cafe number replaces the layout. The templates file
                // is passed along for each layout, so the cafes can share its templates.
                mLayouts[cafe] =
                    ReadLayout((folder / file).string(), shownFolder + "/" + file,
                               (folder / "templates.txt").string(), shownFolder + "/templates.txt");
            } else if (command == "career" || command == "survival") {
                Level level;
                level.survival = command == "survival";
                level.number = line.Int(1, "level number");
                level.row = MakeRow(line, 2);
                // A survival cafe has the same number as its level; a career level names its cafe
                // by key, with 0 when the key is absent.
                level.cafe = level.survival ? level.number : level.row.Int("cafe", 0);
                // The lookup happens while reading, so a cafe line must stand above the levels
                // that use it.
                if (!mLayouts.count(level.cafe))
                    line.Fail("cafe " + std::to_string(level.cafe) + " has no layout");
                // Numbers must be unique within career and within survival, because the output
                // file name is built from them. Career 1 and survival 1 may both exist.
                for (const Level& other : mLevels)
                    if (other.survival == level.survival && other.number == level.number)
                        line.Fail("level " + std::to_string(level.number) + " is given twice");
                mLevels.push_back(std::move(level));
            } else {
                if (mLevels.empty())
                    line.Fail("'" + command + "' before the first level");
                // The reference stays valid through this branch because nothing is added to
                // mLevels here.
                Level& level = mLevels.back();
                if (command == "event") {
                    const Row row = MakeRow(line, 1);
                    Event event;
                    event.time = row.Number("time", 0);
                    event.type = row.Text("type");
                    event.persons = SplitList(row.Text("persons"));
                    event.orders = SplitList(row.Text("orders"));
                    event.vip = row.Int("vip", 0) != 0;
                    level.events.push_back(event);
                } else if (command == "override_worker") {
                    level.workerOverrides.push_back(MakeRow(line, 1));
                } else if (command == "override_client") {
                    level.clientOverrides.push_back(MakeRow(line, 1));
                } else if (command == "stage") {
                    // The fields are given in the order of Stage's declaration, so reordering the
                    // struct breaks this initialiser.
                    const Row row = MakeRow(line, 1);
                    level.stages.push_back(
                        {line, row.Int("num", 0), row.Text("upgrade"), SplitList(row.Text("objects"))});
                } else if (command == "order_template" || command == "order_list" || command == "flow" ||
                           command == "arrival") {
                    AddFlow(level, line);
                } else {
                    line.Fail("unknown command '" + command + "'");
                }
            }
        }
    }

    // Survival templates go straight into the level's events_queue.
    void AddFlow(Level& level, const RecipeLine& line)
    {
        if (!level.survival)
            line.Fail("'" + line.words[0] + "' belongs to a survival cafe");
        const Row row = MakeRow(line, 1);
        pugi::xml_node queue = level.flow.child("events_queue");
        if (!queue)
            queue = level.flow.append_child("events_queue");
        const std::string& command = line.words[0];
        if (command == "order_template") {
            pugi::xml_node templates = queue.child("templates");
            // Templates are put in front, so they precede the stages in the document even when a
            // flow line comes first in the table.
            if (!templates)
                templates = queue.prepend_child("templates");
            pugi::xml_node made = templates.append_child("order_template");
            Attr(made, "name", row.Text("name"));
            Attr(made.append_child("stand"), "prob", FormatNumber(row.Number("stand", 1)));
            // The sit section exists only when the line gives a sit weight; an order_list for sit
            // under a template without one is refused below.
            if (row.keys.count("sit"))
                Attr(made.append_child("sit"), "prob", FormatNumber(row.Number("sit", 0)));
        } else if (command == "order_list") {
            // With no templates yet, child gives a null node and last_child of that is null again,
            // so one test covers both cases.
            pugi::xml_node made = queue.child("templates").last_child();
            if (!made)
                line.Fail("order_list before the first order_template");
            pugi::xml_node section = made.child(row.Text("section").c_str());
            if (row.Text("section") != "stand" && row.Text("section") != "sit")
                line.Fail("section is stand or sit");
            if (!section)
                line.Fail("the order template has no " + row.Text("section") + " section");
            pugi::xml_node list = section.append_child("order_list");
            Attr(list, "prob", FormatNumber(row.Number("prob", 1)));
            for (const std::string& option : SplitList(row.Text("options"))) {
                // An option is CODE or CODE:WEIGHT. "1203:2" gives the code 1203 with weight 2;
                // without a colon, substr with npos takes the whole text and the weight is 1.
                const size_t colon = option.find(':');
                const std::string code = option.substr(0, colon);
                if (!IsOrderCode(code))
                    line.Fail("not an order code: '" + code + "'");
                pugi::xml_node order = list.append_child("order");
                Attr(order, "name", code);
                Attr(order, "prob",
                     colon == std::string::npos
                         ? "1"
                         : FormatNumber(line.OptionNumber("weight", option.substr(colon + 1))));
            }
        } else if (command == "flow") {
            pugi::xml_node stages = queue.child("stages");
            if (!stages)
                stages = queue.append_child("stages");
            Attr(stages.append_child("stage"), "points", std::to_string(row.Int("points", 0)));
        } else {
            pugi::xml_node stage = queue.child("stages").last_child();
            if (!stage)
                line.Fail("arrival before the first flow stage");
            pugi::xml_node made = stage.append_child("time_point_template");
            Attr(made, "type", row.Text("type"));
            const std::vector<std::string> persons = SplitList(row.Text("persons"));
            if (persons.empty() || persons.size() > 4)
                line.Fail("an arrival has one to four persons");
            // The persons become person1 to person4, each checked against the client records of
            // the configuration.
            for (size_t i = 0; i < persons.size(); ++i) {
                if (!mConfig.prices.count(persons[i]))
                    line.Fail("no customer record for the skin '" + persons[i] + "'");
                Attr(made, ("person" + std::to_string(i + 1)).c_str(), persons[i]);
            }
            Attr(made, "prob", FormatNumber(row.Number("prob", 1)));
            Attr(made, "time_min", FormatNumber(row.Number("min", 0)));
            Attr(made, "time_max", FormatNumber(row.Number("max", 0)));
            Attr(made, "order_template", row.Text("template"));
        }
    }

    // What the level's cooks, stores and machines hand out.
    std::set<std::string> Producible(const Layout& layout, const std::set<std::string>& present,
                                     const std::map<std::string, std::string>& workerSkins, const Row& row)
    {
        std::set<std::string> products;
        for (const auto& [worker, skin] : workerSkins) {
            const auto found = mConfig.products.find(skin);
            // The skin is checked even if its worker is not present in the level. Fail must not
            // return here, since found is dereferenced below.
            if (found == mConfig.products.end())
                row.line.Fail("no worker record for the skin '" + skin + "'");
            if (present.count(worker))
                products.insert(found->second.substr(0, 2));
        }
        for (const LayoutObject& object : layout.objects) {
            if (!present.count(object.name))
                continue;
            // A "thing" counts when it is a single product (its last two digits are 00) and the
            // object's name either begins with "material" or is a period item of the
            // configuration.
            for (const auto& [key, value] : object.attributes)
                if (key == "thing" && value.size() == 4 && value.substr(2) == "00" &&
                    (object.name.rfind("material", 0) == 0 || mConfig.periodItems.count(object.name)))
                    products.insert(value.substr(0, 2));
        }
        return products;
    }

    // Both halves must be available: 1203 needs "12" and "03", while 1200 needs "12" alone.
    void CheckOrder(const Row& row, const std::string& code, const std::set<std::string>& products)
    {
        if (!IsOrderCode(code))
            row.line.Fail("not an order code: '" + code + "'");
        if (!products.count(code.substr(0, 2)) || (code.substr(2) != "00" && !products.count(code.substr(2))))
            row.line.Fail("the order " + code + " cannot be made in level " + std::to_string(mCurrent));
    }

    // Appends the generated arrivals to level.events, first the single customers, then the
    // families, so the list is not sorted by time. The order of the draws (time, persons, number
    // of orders, dishes) is part of the result: changing it changes the schedules of existing
    // seeds.
    void Generate(Level& level, Dice& dice, const std::set<std::string>& products)
    {
        const Row& row = level.row;
        const int stand = row.Int("stand", 0);
        const int family = row.Int("family", 0);
        const double start = row.Number("start", 0);
        const double span = row.Number("span", 0);
        const std::vector<std::string> looks = SplitList(row.Text("looks"));
        const std::vector<std::string> menu = SplitList(row.Text("menu"));
        const int maxOrders = std::max(1, row.Int("maxorders", 1));
        // Group sizes stay within 1 to 4 because an arrival has room for four persons; values
        // outside that range are clamped rather than refused.
        const int groupMax = std::clamp(row.Int("groupmax", 2), 1, 4);
        const int vips = row.Int("vips", 0);
        // Empty lists must be stopped here, because an empty deck deals index 0 and the code below
        // uses it on looks and menu.
        if ((stand + family) > 0 && (looks.empty() || menu.empty() || span <= 0))
            row.line.Fail("generated arrivals need looks, a menu and a span");
        for (const std::string& look : looks)
            if (!mConfig.prices.count(look))
                row.line.Fail("no customer record for the skin '" + look + "'");
        for (const std::string& code : menu)
            CheckOrder(row, code, products);
        Deck lookDeck(dice, looks.size());
        Deck menuDeck(dice, menu.size());
        // This deck and the next deal from 0, so 1 is added where they are used: orders run from 1
        // to maxOrders and persons from 1 to groupMax. A family can thus be a single person.
        Deck countDeck(dice, static_cast<size_t>(maxOrders));
        Deck groupDeck(dice, static_cast<size_t>(groupMax));
        auto orders = [&](Event& event) {
            const int count = 1 + static_cast<int>(countDeck.Deal());
            for (int i = 0; i < count; ++i)
                event.orders.push_back(menu[menuDeck.Deal()]);
        };
        for (int i = 0; i < stand; ++i) {
            Event event;
            event.type = "client";
            // The span is cut into equal slots, and each customer arrives in the middle 60% of
            // one. With start 10, span 40 and stand 4 a slot is 10 seconds: the first comes
            // between 12 and 18, the second between 22 and 28, so neighbours are at least 4
            // seconds apart.
            const double slot = span / stand;
            event.time = start + slot * i + slot * (0.2 + 0.6 * dice.Unit());
            event.persons.push_back(looks[lookDeck.Deal()]);
            // VIPs come spread over the level.
            if (vips > 0 && (i + 1) % std::max(1, stand / vips) == 0 &&
                (i + 1) / std::max(1, stand / vips) <= vips) {
                // The look has been dealt already and is replaced, so VIPs do not shift the deck
                // for those after them. With stand 10 and vips 4 the step is 2: customers 2, 4, 6
                // and 8 are VIPs, and the tenth is excluded because 5 is above 4. PerfectIncome
                // looks "vip" up in the prices, so the configuration needs a client record of that
                // name.
                event.persons[0] = "vip";
                event.vip = true;
            }
            orders(event);
            level.events.push_back(event);
        }
        for (int i = 0; i < family; ++i) {
            Event event;
            event.type = "family";
            const double slot = span / family;
            // Families get slots of their own over the same window, independent of the single
            // customers, so the two kinds interleave and may arrive close together.
            event.time = start + slot * i + slot * (0.2 + 0.6 * dice.Unit());
            const int persons = 1 + static_cast<int>(groupDeck.Deal());
            for (int p = 0; p < persons; ++p)
                event.persons.push_back(looks[lookDeck.Deal()]);
            orders(event);
            level.events.push_back(event);
        }
    }

    // What a perfect player earns: every order paid at the best price of the arrival.
    int PerfectIncome(const std::vector<Event>& events)
    {
        int income = 0;
        for (const Event& event : events) {
            int best = 0;
            for (const std::string& person : event.persons)
                best = std::max(best, mConfig.prices.at(person)[0]);
            income += best * static_cast<int>(event.orders.size());
        }
        return income;
    }

    // Builds the document in memory and hands it over at the end. It adds the generated arrivals
    // to level.events, so it must run once per level; a second run would double them.
    void WriteLevel(Level& level)
    {
        mCurrent = level.number;
        const Row& row = level.row;
        const Layout& layout = mLayouts.at(level.cafe);
        // The level number is the default seed. Setting seed in a row redraws that level's
        // schedule without touching the others' draws, as each level has its own dice.
        Dice dice(static_cast<uint64_t>(row.Int("seed", level.number)));

        // Present objects and their skins.
        const std::vector<std::string> workers = SplitList(row.Text("workers"));
        std::map<std::string, std::string> workerSkins;
        std::set<std::string> used;
        for (size_t i = 0; i < workers.size(); ++i) {
            char name[32];
            // The position in the list decides the object: the first skin goes to worker01, the
            // second to worker02.
            std::snprintf(name, sizeof name, "worker%02zu", i + 1);
            if (!layout.Find(name))
                row.line.Fail(std::string("the layout has no ") + name);
            workerSkins[name] = workers[i];
            // Career cooks are there because the row lists them. In survival the list just assigns
            // the skins; a cook becomes present through the layout, use or a stage.
            if (!level.survival)
                used.insert(name);
        }
        for (const std::string& name : SplitList(row.Text("use"))) {
            if (!layout.Find(name))
                row.line.Fail("the layout has no object '" + name + "'");
            used.insert(name);
        }
        // Survival stage objects are present but stopped until their stage.
        std::set<std::string> stageNamed;
        for (const Stage& stage : level.stages)
            for (const std::string& name : stage.objects) {
                if (!layout.Find(name))
                    stage.line.Fail("the layout has no object '" + name + "'");
                stageNamed.insert(name);
            }
        // Two sets are kept: initial is what works from the start, present also has what later
        // stages bring. Objects in the second but not the first are written as stopped.
        const std::set<std::string> initial = PresentObjects(layout, used);
        std::set<std::string> all = used;
        all.insert(stageNamed.begin(), stageNamed.end());
        const std::set<std::string> present = PresentObjects(layout, all);
        const std::set<std::string> products = Producible(layout, present, workerSkins, row);

        pugi::xml_document document;
        pugi::xml_node declaration = document.append_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
        declaration.append_attribute("encoding") = "utf-8";
        document.append_child(pugi::node_comment)
            .set_value(" Generated from the difficulty table levels/levels.txt and the cafe's layout. ");
        pugi::xml_node node = document.append_child("level");
        Attr(node, "doc", layout.scenePath);
        if (!row.Text("onstart").empty())
            Attr(node, "onstart_comix", row.Text("onstart"));
        if (!row.Text("onfinish").empty())
            Attr(node, "onfinish_comix", row.Text("onfinish"));
        // Career levels carry the upgrade on the level itself; survival levels have it on their
        // stages.
        if (!level.survival && !row.Text("upgrade").empty()) {
            if (row.Text("upgrade") != "func" && row.Text("upgrade") != "vis")
                row.line.Fail("upgrade is func or vis");
            Attr(node, "upgrade", row.Text("upgrade"));
        }
        if (row.keys.count("boss_speed"))
            Attr(node, "override_boss_speed", FormatNumber(row.Number("boss_speed", 0)));

        pugi::xml_node objects = node.append_child("objects");
        for (const LayoutObject& object : layout.objects) {
            if (!present.count(object.name))
                continue;
            pugi::xml_node entry = objects.append_child("object");
            Attr(entry, "name", object.name);
            const auto skin = workerSkins.find(object.name);
            // The skin from the workers list wins over the one the layout gives.
            Attr(entry, "skin", skin != workerSkins.end() ? skin->second : object.skin);
            if (!initial.count(object.name))
                Attr(entry, "stop", "1");
        }

        if (level.survival) {
            pugi::xml_node stages = node.append_child("stages");
            for (const Stage& stage : level.stages) {
                pugi::xml_node made = stages.append_child("stage");
                Attr(made, "num", std::to_string(stage.num));
                if (!stage.upgrade.empty())
                    Attr(made, "upgrade", stage.upgrade);
                // The named objects and everything that comes with them.
                const std::set<std::string> before = PresentObjects(layout, used);
                std::set<std::string> with = used;
                with.insert(stage.objects.begin(), stage.objects.end());
                // The names are kept for the following stages. This alters used, so initial has to
                // be computed before this loop.
                for (const std::string& name : stage.objects)
                    used.insert(name);
                for (const LayoutObject& object : layout.objects)
                    if (PresentObjects(layout, with).count(object.name) && !before.count(object.name))
                        Attr(made.append_child("object"), "name", object.name);
            }
        }

        // Goals.
        pugi::xml_node params = node.append_child("params");
        if (level.survival) {
            const int normal = row.Int("normal", 0);
            const int expert = row.Int("expert", 0);
            if (!(0 < normal && normal < expert))
                row.line.Fail("survival goals need 0 < normal < expert");
            Attr(params, "normal", std::to_string(normal));
            Attr(params, "expert", std::to_string(expert));
        } else {
            // Checks the written arrivals before Generate adds its own, whose looks and dishes it
            // checks itself. This has to come before PerfectIncome, which expects known skins.
            for (const Event& event : level.events) {
                if (event.type != "client" && event.type != "family")
                    row.line.Fail("an arrival is of type client or family");
                if (event.persons.empty() || event.persons.size() > 4 || event.orders.empty())
                    row.line.Fail("an arrival has one to four persons and at least one order");
                for (const std::string& person : event.persons)
                    if (!mConfig.prices.count(person))
                        row.line.Fail("no customer record for the skin '" + person + "'");
                for (const std::string& code : event.orders)
                    CheckOrder(row, code, products);
            }
            Generate(level, dice, products);
            const int perfect = PerfectIncome(level.events);
            // The goals start as shares of the perfect income: with 500 and normal=0.6 the goal is
            // 300, before the rules on the rise apply.
            int normal = static_cast<int>(std::lround(perfect * row.Number("normal", 0)));
            int expert = static_cast<int>(std::lround(perfect * row.Number("expert", 0)));
            // A day's goals follow the day before's in the same cafe: they never fall below them
            // (a schedule a little poorer than the one before keeps its goals), rise by at least
            // minrise of them (and a whole dollar when minrise is above 0) and by at most maxrise,
            // so the career's goals climb by small steps whatever the luck of the schedules'
            // draws; within what a perfect player earns.
            const double minRise = row.Number("minrise", 0);
            // -1 stands for no upper limit. An explicit value must be at least minrise, so writing
            // a negative maxrise in the table is refused.
            const double maxRise = row.Number("maxrise", -1);
            if (minRise < 0 || (row.keys.count("maxrise") && maxRise < minRise))
                row.line.Fail("the goals' rise needs 0 <= minrise <= maxrise");
            // Applies when the career level written just before is the preceding number in the
            // same cafe. A cafe's first level, or one after a gap in the numbers, keeps its plain
            // fractions.
            if (mPreviousGoals.cafe == level.cafe && mPreviousGoals.number == level.number - 1) {
                // With a previous goal of 200, minrise 0.02 and maxrise 0.1 the result lies
                // between 204 and 220, so 190 becomes 204 and 250 becomes 220. For small goals the
                // whole dollar wins over maxrise: from 20 with both at 0.02, the limit rounds to
                // 20 but lowest is 21, so 21 is used. The perfect income is applied last and can
                // push a goal below the previous one.
                const auto follow = [&](int goal, int previous) {
                    int lowest = previous;
                    if (minRise > 0)
                        lowest += std::max(1, static_cast<int>(std::lround(previous * minRise)));
                    goal = std::max(goal, lowest);
                    if (maxRise >= 0)
                        goal = std::min(goal, std::max(lowest, static_cast<int>(std::lround(previous * (1 + maxRise)))));
                    return std::min(goal, perfect);
                };
                normal = follow(normal, mPreviousGoals.normal);
                expert = follow(expert, mPreviousGoals.expert);
            }
            // Stores the adjusted goals rather than the raw fractions, so the rises build on each
            // other from level to level. Survival levels leave this untouched.
            mPreviousGoals = {level.cafe, level.number, normal, expert};
            // Also catches goals that the perfect income has pressed together: with 100 possible
            // and previous goals of 120 and 150, both become 100 and the level is refused.
            if (!(0 < normal && normal < expert && expert <= perfect))
                row.line.Fail("the goals " + std::to_string(normal) + " and " + std::to_string(expert) +
                              " do not fit the perfect income " + std::to_string(perfect));
            Attr(params, "normal", std::to_string(normal));
            Attr(params, "expert", std::to_string(expert));
        }

        // The accepted kinds, and the order in which they are written in achparams and partparams.
        static const char* kKinds[] = {"coin", "happy", "clean", "speed", "ice"};
        std::map<std::string, std::string> tasks;
        std::map<std::string, std::string> weights;
        // Tasks and weights share one parser, which picks the target map by pointer. "coin:5"
        // stores 5 under coin; a kind given twice keeps the last value.
        for (const auto& [into, key] : {std::pair{&tasks, "tasks"}, std::pair{&weights, "weights"}})
            for (const std::string& entry : SplitList(row.Text(key))) {
                const size_t colon = entry.find(':');
                const std::string kind = entry.substr(0, colon);
                if (std::find(std::begin(kKinds), std::end(kKinds), kind) == std::end(kKinds) ||
                    colon == std::string::npos)
                    row.line.Fail(std::string(key) + " takes KIND:VALUE with coin, happy, clean, speed, ice");
                (*into)[kind] = FormatNumber(row.line.OptionNumber(kind, entry.substr(colon + 1)));
            }
        // Kinds the row does not name are written as 0, so the element has the full set of
        // attributes. Survival levels get no achparams.
        if (!level.survival) {
            pugi::xml_node achparams = node.append_child("achparams");
            for (const char* kind : kKinds)
                Attr(achparams, kind, tasks.count(kind) ? tasks[kind] : "0");
        }
        pugi::xml_node partparams = node.append_child("partparams");
        double sum = 0;
        for (const char* kind : kKinds) {
            const std::string value = weights.count(kind) ? weights[kind] : "0";
            // Sums the formatted text, that is, the values the document really holds. A row
            // without weights gives 0 and is refused below.
            sum += std::stod(value);
            Attr(partparams, (std::string("bonus_") + kind).c_str(), value);
        }
        if (sum <= 0.01)
            row.line.Fail("the token weights must add up to more than 0.01");
        Attr(partparams, "speed", FormatNumber(row.Number("belt", 0)));
        if (row.Number("belt", 0) <= 0)
            row.line.Fail("belt (the conveyor speed) must be above 0");

        if (!level.workerOverrides.empty()) {
            pugi::xml_node overrides = node.append_child("override_workers");
            for (const Row& entry : level.workerOverrides) {
                if (!mConfig.products.count(entry.Text("name")))
                    entry.line.Fail("no worker record '" + entry.Text("name") + "'");
                pugi::xml_node made = overrides.append_child("worker");
                // The keys include name, so it is written with the other attributes, in
                // alphabetical order.
                for (const auto& [key, value] : entry.keys)
                    Attr(made, key.c_str(), value);
            }
        }
        // The row's patience and penalty factors become an override of every customer record
        // (an override_client line of the level names its own values, which win).
        std::map<std::string, std::map<std::string, std::string>> clientValues;
        const double patience = row.Number("patience", 1);
        const double penalty = row.Number("penalty", 1);
        if (patience <= 0 || penalty < 0)
            row.line.Fail("patience must be above 0 and penalty not below 0");
        // One of the two keys is enough to write both values for each client record; the missing
        // factor counts as 1.
        if (row.keys.count("patience") || row.keys.count("penalty"))
            for (const auto& [skin, speed] : mConfig.patienceSpeeds) {
                char text[32];
                // Patience divides the speed at which it is lost: a factor of 2 halves the speed,
                // so the customer waits twice as long. Three significant digits are kept, so 0.25
                // / 1.5 becomes 0.167.
                std::snprintf(text, sizeof text, "%.3g", speed / patience);
                clientValues[skin]["client_patience_speed"] = text;
                clientValues[skin]["client_losses_money"] =
                    std::to_string(static_cast<int>(std::lround(mConfig.losses.at(skin) * penalty)));
            }
        // Runs after the factors so that its values replace theirs key by key; keys the line does
        // not name keep the value from the factors.
        for (const Row& entry : level.clientOverrides) {
            if (!mConfig.prices.count(entry.Text("name")))
                entry.line.Fail("no customer record '" + entry.Text("name") + "'");
            for (const auto& [key, value] : entry.keys)
                if (key != "name")
                    clientValues[entry.Text("name")][key] = value;
        }
        if (!clientValues.empty()) {
            pugi::xml_node overrides = node.append_child("override_clients");
            for (const auto& [skin, values] : clientValues) {
                pugi::xml_node made = overrides.append_child("client");
                Attr(made, "name", skin);
                for (const auto& [key, value] : values)
                    Attr(made, key.c_str(), value);
            }
        }

        if (level.survival) {
            if (!level.flow.child("events_queue").child("stages"))
                row.line.Fail("a survival cafe needs flow stages");
            // append_copy makes a deep copy, so the level keeps its own flow document.
            node.append_copy(level.flow.child("events_queue"));
        } else {
            pugi::xml_node queue = node.append_child("events_queue");
            for (const Event& event : level.events) {
                pugi::xml_node point = queue.append_child("time_point");
                // Rounds to tenths of a second: 12.345 is written as 12.3.
                Attr(point, "time", FormatNumber(std::round(event.time * 10) / 10));
                Attr(point, "type", event.type);
                Attr(point, "isVip", event.vip ? "1" : "0");
                for (size_t i = 0; i < event.persons.size(); ++i)
                    Attr(point, ("person" + std::to_string(i + 1)).c_str(), event.persons[i]);
                for (const std::string& code : event.orders)
                    Attr(point.append_child("param"), "name", code);
            }
        }
        // The level has a graph named "boss" with empty points and edges; the walk graph of the
        // layout is not copied here.
        pugi::xml_node graph = node.append_child("graphs").append_child("graph");
        Attr(graph, "name", "boss");
        graph.append_child("points");
        graph.append_child("edges");

        char path[64];
        // Numbers are padded to three digits: career 7 becomes data/cfg/l007.xml and survival 1
        // becomes data/cfg/e001.xml.
        std::snprintf(path, sizeof path, "data/cfg/%c%03d.xml", level.survival ? 'e' : 'l', level.number);
        mContext.out.Write(path, SaveDocument(document));
    }

    Context& mContext;
    // Read in the constructor from mContext's sources, before the table, because AddFlow already
    // checks skins against it.
    Config mConfig;
    // The goals of the career level written last.
    struct Goals
    {
        int cafe = 0;
        int number = 0;
        int normal = 0;
        int expert = 0;
    } mPreviousGoals;
    // Keyed by cafe number, so the scenes are written in that order and not in the order of the
    // table.
    std::map<int, Layout> mLayouts;
    std::vector<Level> mLevels;
    // The number of the level being written, kept for the message of CheckOrder.
    int mCurrent = 0;
};

} // namespace

// A missing levels folder is accepted silently, but a folder without levels.txt is an error raised
// by Run.
void MakeLevels(Context& context)
{
    // Sources without cafes have no levels.
    if (!fs::is_directory(fs::path(context.sources) / "levels"))
        return;
    LevelMaker(context).Run();
}

} // namespace Mkdata
