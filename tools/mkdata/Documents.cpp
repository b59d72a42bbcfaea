/*
 * Turns the documents folder into output files: XML is parsed, expanded in place and saved again,
 * and other files are copied byte for byte. Expansion walks the tree with two functions that call
 * each other, one for a node's own attributes and text and one for a list of children, where
 * repeat elements are unrolled. The named values are passed down and copied for each repetition,
 * so a repeat's variable is seen only inside its body. The raw source text travels along, so that
 * a node's offset can be turned into a line for error messages.
 */
#include "tools/mkdata/Documents.h"

#include "tools/mkdata/Expand.h"
#include "tools/mkdata/Families.h"
#include "tools/mkdata/SourceError.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace Mkdata {

namespace fs = std::filesystem;

namespace {

// The name shown in errors and the unparsed text that the parser's offsets are counted in.
struct SourceText
{
    std::string name;
    std::string text;

    int LineOf(ptrdiff_t offset) const
    {
        if (offset < 0)
            return 0;
        const auto end = text.begin() + std::min<ptrdiff_t>(offset, static_cast<ptrdiff_t>(text.size()));
        return 1 + static_cast<int>(std::count(text.begin(), end, '\n'));
    }
};

// The expansion language knows nothing of files, so its std::invalid_argument is turned here into
// a SourceError carrying the node's line.
std::string Expanded(const SourceText& source, const pugi::xml_node& node, const std::string& text,
                     const Values& values)
{
    try {
        return ExpandText(text, values);
    } catch (const std::invalid_argument& e) {
        throw SourceError(source.name, source.LineOf(node.offset_debug()), e.what());
    }
}

void ExpandChildren(const SourceText& source, pugi::xml_node parent, const Values& values);

// Expands node itself (attributes, text) and its children.
void ExpandNode(const SourceText& source, pugi::xml_node node, const Values& values)
{
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
        node.set_value(Expanded(source, node, node.value(), values).c_str());
        return;
    }
    // Other kinds of node, such as the XML declaration, pass through unchanged.
    if (node.type() != pugi::node_element)
        return;
    for (pugi::xml_attribute attribute : node.attributes())
        attribute.set_value(Expanded(source, node, attribute.value(), values).c_str());
    ExpandChildren(source, node, values);
}

void ExpandChildren(const SourceText& source, pugi::xml_node parent, const Values& values)
{
    pugi::xml_node child = parent.first_child();
    while (child) {
        // Taken before the child is handled, since a repeat is removed from the tree below. Copies
        // are inserted before the child, so this loop does not visit them again.
        pugi::xml_node next = child.next_sibling();
        if (child.type() == pugi::node_element && std::string(child.name()) == "repeat") {
            const int line = source.LineOf(child.offset_debug());
            const std::string name = child.attribute("var").value();
            if (name.empty())
                throw SourceError(source.name, line, "repeat without var");
            double first = 0;
            double last = 0;
            try {
                // The bounds may use the values of enclosing repeats, either as ${n} or as a bare
                // n. A missing attribute reads as an empty text, which the evaluator rejects.
                first = EvaluateNumber(ExpandText(child.attribute("from").value(), values), values);
                last = EvaluateNumber(ExpandText(child.attribute("to").value(), values), values);
            } catch (const std::invalid_argument& e) {
                throw SourceError(source.name, line, std::string("repeat: ") + e.what());
            }
            // Stops a mistyped bound from filling memory; a difference of exactly 100000 still
            // passes.
            if (last - first > 100000)
                throw SourceError(source.name, line, "repeat runs too many times");
            // The casts drop fractions, so 1.5 to 3.9 runs for 1, 2 and 3. When last is below
            // first the body is never copied and the repeat simply disappears.
            for (long long n = static_cast<long long>(first); n <= static_cast<long long>(last); ++n) {
                // A fresh copy for each round; a variable with the same name as an outer one hides
                // it inside the body.
                Values inner = values;
                inner[name] = std::to_string(n);
                for (pugi::xml_node body = child.first_child(); body; body = body.next_sibling()) {
                    // Only the copy is expanded. The body keeps its ${...} for the next round, and
                    // inserting before the repeat keeps the rounds in order.
                    pugi::xml_node copy = parent.insert_copy_before(body, child);
                    // Offsets are lost on copies; report errors at the repeat.
                    try {
                        ExpandNode(source, copy, inner);
                    } catch (const SourceError& e) {
                        throw SourceError(source.name, e.Line() ? e.Line() : line, e.what());
                    }
                }
            }
            parent.remove_child(child);
        } else {
            ExpandNode(source, child, values);
        }
        child = next;
    }
}

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

void LoadExpandedDocument(const std::string& path, const std::string& shownName, pugi::xml_document& document)
{
    const std::vector<uint8_t> bytes = ReadBytes(path);
    SourceText source{shownName, std::string(bytes.begin(), bytes.end())};
    // load_buffer parses its own copy, which leaves source.text intact for counting lines. The
    // extra flag keeps the XML declaration as a node; the default flags drop comments and
    // whitespace-only text, so the saved layout comes from SaveDocument.
    const pugi::xml_parse_result result = document.load_buffer(source.text.data(), source.text.size(),
                                                               pugi::parse_default | pugi::parse_declaration);
    if (!result)
        throw SourceError(shownName, source.LineOf(result.offset), result.description());
    if (!document.document_element())
        throw SourceError(shownName, 1, "no document element");
    // Starts at the document node with no values, so names come only from the repeats in the
    // document.
    ExpandChildren(source, document, Values{});
}

std::string SaveDocument(const pugi::xml_document& document)
{
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

void MakeDocuments(Context& context)
{
    const fs::path root = fs::path(context.sources) / "documents";
    if (!fs::is_directory(root))
        throw SourceError(root.string(), 0, "the documents folder is missing");
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    // Directory iteration has no fixed order; sorting makes the order of writing, and which error
    // is met first, the same on each run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string relative = fs::relative(file, root).generic_string();
        const std::string shown =
            (fs::path(context.sources).filename() / "documents" / relative).generic_string();
        // The first path component. A file lying directly in the root has no '/', so its whole
        // name is tested here.
        const std::string archive = relative.substr(0, relative.find('/'));
        if (archive != "data" && archive != "loc" && archive != "mod")
            throw SourceError(shown, 0, "documents lie below data/, loc/ or mod/");
        // The comparison is exact, so a file ending in ".XML" is copied unexpanded.
        if (file.extension() == ".xml") {
            pugi::xml_document document;
            LoadExpandedDocument(file.string(), shown, document);
            context.out.Write(relative, SaveDocument(document));
        } else {
            context.out.Write(relative, ReadBytes(file));
        }
    }
}

} // namespace Mkdata
