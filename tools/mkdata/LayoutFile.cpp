/*
 * Turns a scene's layout text into a checked Layout, and that into the scene's XML. ReadLayout
 * takes its lines from ReadWithTemplates, which joins the shared templates and the layout into one
 * text, and fills the Layout command by command. Lines that add to an object go to the object read
 * last, so their order in the text matters. References between names are checked after the last
 * line, so a line may name something defined further down. SceneDocument writes what it is given
 * without checking it again.
 */
#include "tools/mkdata/LayoutFile.h"

#include "tools/mkdata/Documents.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <tuple>

namespace Mkdata {

namespace {

// The whole text has to be a number within 99999 either side of zero. 12a stops stol after two
// characters and fails the length check; text that stol throws on, such as an empty string or a
// number too large for it, reaches the same Fail.
int Coordinate(const RecipeLine& line, const std::string& text, const char* what)
{
    try {
        size_t used = 0;
        const long value = std::stol(text, &used);
        if (used == text.size() && value > -100000 && value < 100000)
            return static_cast<int>(value);
    } catch (const std::exception&) {
    }
    line.Fail(std::string(what) + " is not a whole number: '" + text + "'");
}

// Splits at every comma and keeps empty fields, so 1,2,,4,5,6 counts as six values and then fails
// in Coordinate, while a trailing comma makes a seventh value and fails the count.
void ReadZLine(const RecipeLine& line, const std::string& text, LayoutPart& part)
{
    std::vector<std::string> values;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        values.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (values.size() != 6)
        line.Fail("z= takes three points: X,Y,X,Y,X,Y");
    for (int i = 0; i < 6; ++i)
        part.zLine[i] = Coordinate(line, values[i], "z-line value");
    part.hasZLine = true;
}

bool IsDirection(const std::string& text)
{
    static const std::set<std::string> directions = {"t", "tr", "r", "br", "b", "bl", "l", "tl"};
    return directions.count(text) > 0;
}

void SetAttribute(pugi::xml_node node, const std::string& key, const std::string& value)
{
    node.append_attribute(key.c_str()).set_value(value.c_str());
}

} // namespace

// Keeps the attributes in the order of the line, and SceneDocument keeps that order in turn. A
// repeated key fails here, so callers meet each key once.
Attributes ReadAttributes(const RecipeLine& line, size_t from)
{
    Attributes attributes;
    for (const auto& [key, value] : line.Options(from)) {
        for (const auto& [known, unused] : attributes)
            if (known == key)
                line.Fail("attribute '" + key + "' given twice");
        attributes.emplace_back(key, value);
    }
    return attributes;
}

// Gives the first match, or null. The pointer goes into the layout's own list of objects and is
// good only while that list is left alone.
const LayoutObject* Layout::Find(const std::string& name) const
{
    for (const LayoutObject& object : objects)
        if (object.name == name)
            return &object;
    return nullptr;
}

// The layout's lines, read after the shared templates (when given), each line keeping the file
// it comes from.
std::vector<RecipeLine> ReadWithTemplates(const std::string& path, const std::string& shownName,
                                          const std::string& templatesPath, const std::string& templatesShown)
{
    auto readText = [](const std::string& file, const std::string& shown) {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            throw SourceError(shown, 0, "cannot read the file");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::string shared;
    if (!templatesPath.empty())
        shared = readText(templatesPath, templatesShown);
    // Without a closing newline the last template line and the first layout line would run
    // together, and the count below would come out one short.
    if (!shared.empty() && shared.back() != '\n')
        shared += '\n';
    const int offset = static_cast<int>(std::count(shared.begin(), shared.end(), '\n'));
    auto place = [&](const std::string& file, int line) {
        return line > offset ? std::pair{shownName, line - offset} : std::pair{templatesShown, line};
    };
    std::vector<RecipeLine> lines;
    try {
        lines = ParseRecipeText(shared + readText(path, shownName), shownName);
    } catch (const SourceError& error) {
        // The parser is given the joined text under the layout's name alone, so its errors have to
        // be moved to their real file and line before they leave.
        const auto [file, line] = place(error.File(), error.Line());
        throw SourceError(file, line, error.what());
    }
    for (RecipeLine& line : lines)
        std::tie(line.file, line.line) = place(line.file, line.line);
    return lines;
}

Layout ReadLayout(const std::string& path, const std::string& shownName, const std::string& templatesPath,
                  const std::string& templatesShown)
{
    Layout layout;
    layout.file = shownName;
    // Objects and points have separate sets, so an object and a point may share a name, unless the
    // object has a boss access point: that case is refused when the places are gathered.
    std::set<std::string> names;
    std::set<std::string> pointNames;
    // Runs parallel to layout.edges, one line number per edge, for the errors found after reading.
    std::vector<int> edgeLines;
    // The commands that add to an object all come through here. The reference is fetched anew for
    // each line, as adding an object can make an older one stale.
    auto lastObject = [&](const RecipeLine& line) -> LayoutObject& {
        if (layout.objects.empty())
            line.Fail("'" + line.words[0] + "' before the first object");
        return layout.objects.back();
    };
    for (const RecipeLine& line : ReadWithTemplates(path, shownName, templatesPath, templatesShown)) {
        const std::string& command = line.words[0];
        if (command == "scene") {
            layout.scenePath = line.Word(1, "scene path");
        } else if (command == "param") {
            layout.param = ReadAttributes(line, 1);
        } else if (command == "object") {
            LayoutObject object;
            object.file = line.file;
            object.line = line.line;
            object.cls = line.Word(1, "class");
            object.name = line.Word(2, "name");
            if (!names.insert(object.name).second)
                line.Fail("object '" + object.name + "' is named twice");
            // Keys with @ steer the generator and stay out of the scene: the three known ones go
            // to fields that SceneDocument does not write, and others fail rather than reach the
            // XML as attributes.
            for (auto& [key, value] : ReadAttributes(line, 3)) {
                if (key == "@skin")
                    object.skin = value;
                else if (key == "@opt")
                    object.optional = value == "1";
                else if (key == "@with")
                    object.with = value;
                else if (key[0] == '@')
                    line.Fail("unknown generator key '" + key + "'");
                else
                    object.attributes.emplace_back(key, value);
            }
            layout.objects.push_back(std::move(object));
        } else if (command == "part") {
            LayoutPart part;
            // Only the exact value 1 sets this; other values leave the object not optional.
            part.name = line.Word(1, "part name");
            part.x = Coordinate(line, line.Word(2, "x"), "x");
            part.y = Coordinate(line, line.Word(3, "y"), "y");
            for (auto& [key, value] : ReadAttributes(line, 4)) {
                if (key == "z")
                    ReadZLine(line, value, part);
                else
                    part.attributes.emplace_back(key, value);
            }
            lastObject(line).parts.push_back(std::move(part));
        } else if (command == "exchange") {
            LayoutObject& object = lastObject(line);
            if (object.parts.empty())
                line.Fail("exchange before the object's first part");
            // An exchange belongs to the part line last read above it, so a part inserted between
            // the two would take it over.
            object.parts.back().exchanges.emplace_back(line.Word(1, "from skin"), line.Word(2, "to skin"));
        } else if (command == "rgn") {
            LayoutObject& object = lastObject(line);
            // The command is a word too: three points give 7 words, and an odd number of values
            // would leave an x without its y.
            if (line.words.size() < 7 || (line.words.size() - 1) % 2 != 0)
                line.Fail("rgn takes at least three x y points");
            // A second rgn line replaces the first instead of adding to it.
            object.region.clear();
            for (size_t i = 1; i < line.words.size(); ++i)
                object.region.push_back(Coordinate(line, line.words[i], "polygon value"));
        } else if (command == "access") {
            LayoutAccess access;
            access.owner = line.Word(1, "owner");
            access.x = Coordinate(line, line.Word(2, "x"), "x");
            access.y = Coordinate(line, line.Word(3, "y"), "y");
            access.direction = line.Word(4, "direction");
            if (!IsDirection(access.direction))
                line.Fail("not a direction: '" + access.direction + "'");
            lastObject(line).access.push_back(access);
        } else if (command == "pair") {
            lastObject(line).pairs.push_back(line.Word(1, "item name"));
        } else if (command == "pick") {
            lastObject(line).picks.push_back(line.Word(1, "item name"));
        } else if (command == "point") {
            LayoutPoint point;
            point.name = line.Word(1, "point name");
            point.x = Coordinate(line, line.Word(2, "x"), "x");
            point.y = Coordinate(line, line.Word(3, "y"), "y");
            // A walk point may go without a direction, unlike an access point; the attribute is
            // then left out of the scene.
            if (line.words.size() > 4) {
                point.direction = line.words[4];
                if (!IsDirection(point.direction))
                    line.Fail("not a direction: '" + point.direction + "'");
            }
            if (!pointNames.insert(point.name).second)
                line.Fail("point '" + point.name + "' is named twice");
            layout.points.push_back(point);
        } else if (command == "edge") {
            if (line.words.size() < 3)
                line.Fail("edge takes at least two point names");
            // Several names make a chain: edge a b c gives a-b and b-c, both with this line's
            // number.
            for (size_t i = 1; i + 1 < line.words.size(); ++i) {
                layout.edges.emplace_back(line.words[i], line.words[i + 1]);
                edgeLines.push_back(line.line);
            }
        } else {
            line.Fail("unknown command '" + command + "'");
        }
    }
    if (layout.scenePath.empty())
        throw SourceError(shownName, 0, "the layout names no scene");

    // Every edge joins two known points at different places: the walk graph's points and the
    // heroine's access points.
    std::map<std::string, std::pair<int, int>> places;
    for (const LayoutPoint& point : layout.points)
        places[point.name] = {point.x, point.y};
    for (const LayoutObject& object : layout.objects)
        for (const LayoutAccess& access : object.access)
            if (access.owner == "boss") {
                // A boss access point joins the graph under its object's name. The name has to be
                // new among the places, which also limits an object to one boss access point.
                if (places.count(object.name))
                    throw SourceError(shownName, object.line,
                                      "access point '" + object.name + "' is also a walk-graph point");
                places[object.name] = {access.x, access.y};
            }
    for (size_t i = 0; i < layout.edges.size(); ++i) {
        const auto& [a, b] = layout.edges[i];
        for (const std::string& end : {a, b})
            if (!places.count(end))
                throw SourceError(shownName, edgeLines[i], "edge end '" + end + "' is no point");
        // Both ends are known by now, so these lookups add nothing to places. An edge from a point
        // to itself is refused here too.
        if (places[a] == places[b])
            throw SourceError(shownName, edgeLines[i], "edge " + a + "-" + b + " has no length");
    }
    // Names an object refers to exist.
    for (const LayoutObject& object : layout.objects) {
        // The set of names is complete only after the last line, so moving this check into the
        // reading loop would refuse names defined later.
        for (const std::string& name : object.pairs)
            if (!names.count(name))
                throw SourceError(shownName, object.line, "pair names no object: '" + name + "'");
        for (const std::string& name : object.picks)
            if (!names.count(name))
                throw SourceError(shownName, object.line, "pick names no object: '" + name + "'");
        if (!object.with.empty() && !names.count(object.with))
            throw SourceError(shownName, object.line, "@with names no object: '" + object.with + "'");
    }
    return layout;
}

// Expects a Layout that ReadLayout has checked. The scene path, the @ settings and the objects'
// source lines are not written, so whoever needs them has to take them from the Layout.
std::string SceneDocument(const Layout& layout)
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    document.append_child(pugi::node_comment)
        .set_value((" Generated from " + layout.file + "; edit that file, not this one. ").c_str());
    pugi::xml_node root = document.append_child("root");
    pugi::xml_node param = root.append_child("param");
    for (const auto& [key, value] : layout.param)
        SetAttribute(param, key, value);
    pugi::xml_node objects = root.append_child("objects");
    for (const LayoutObject& object : layout.objects) {
        pugi::xml_node node = objects.append_child("object");
        SetAttribute(node, "class", object.cls);
        SetAttribute(node, "name", object.name);
        for (const auto& [key, value] : object.attributes)
            SetAttribute(node, key, value);
        if (!object.region.empty()) {
            std::string region;
            for (int value : object.region)
                region += (region.empty() ? "" : " ") + std::to_string(value);
            SetAttribute(node, "rgn", region);
        }
        for (const LayoutPart& part : object.parts) {
            pugi::xml_node partNode = node.append_child("part");
            SetAttribute(partNode, "name", part.name);
            SetAttribute(partNode, "offs_x", std::to_string(part.x));
            SetAttribute(partNode, "offs_y", std::to_string(part.y));
            // z=1,2,3,4,5,6 gives order0_x 1, order0_y 2, order1_x 3 and so on to order2_y 6. A
            // part without z= gets none of these attributes, rather than zeros.
            if (part.hasZLine)
                for (int i = 0; i < 3; ++i) {
                    SetAttribute(partNode, "order" + std::to_string(i) + "_x",
                                 std::to_string(part.zLine[2 * i]));
                    SetAttribute(partNode, "order" + std::to_string(i) + "_y",
                                 std::to_string(part.zLine[2 * i + 1]));
                }
            for (const auto& [key, value] : part.attributes)
                SetAttribute(partNode, key, value);
            for (const auto& [from, to] : part.exchanges) {
                pugi::xml_node exchange = partNode.append_child("exchange_skin");
                SetAttribute(exchange, "from", from);
                SetAttribute(exchange, "to", to);
            }
        }
        // These nodes share the name point with the graph's points below, but they sit under their
        // object and carry an owner with offs_x and offs_y instead of a name with x and y.
        for (const LayoutAccess& access : object.access) {
            pugi::xml_node point = node.append_child("point");
            SetAttribute(point, "owner", access.owner);
            SetAttribute(point, "direction", access.direction);
            SetAttribute(point, "offs_x", std::to_string(access.x));
            SetAttribute(point, "offs_y", std::to_string(access.y));
        }
        for (const std::string& name : object.pairs)
            SetAttribute(node.append_child("select_block"), "pair_item", name);
        for (const std::string& name : object.picks)
            SetAttribute(node.append_child("picks"), "pick", name);
    }
    pugi::xml_node graph = root.append_child("graphs").append_child("graph");
    SetAttribute(graph, "name", "boss");
    pugi::xml_node points = graph.append_child("points");
    for (const LayoutPoint& point : layout.points) {
        pugi::xml_node node = points.append_child("point");
        SetAttribute(node, "name", point.name);
        SetAttribute(node, "x", std::to_string(point.x));
        SetAttribute(node, "y", std::to_string(point.y));
        if (!point.direction.empty())
            SetAttribute(node, "direction", point.direction);
    }
    pugi::xml_node edges = graph.append_child("edges");
    // An edge may end at an object's name, which has no node among the graph's points: its place
    // is in that object's own point node with the owner boss.
    for (const auto& [a, b] : layout.edges) {
        pugi::xml_node node = edges.append_child("edge");
        SetAttribute(node, "p1", a);
        SetAttribute(node, "p2", b);
    }
    return SaveDocument(document);
}

} // namespace Mkdata
