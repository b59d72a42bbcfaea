#pragma once
// One node of a markup document as the markup reader hands it out: a start or end tag with its
// attributes, a run of text, a processing instruction or a comment.
#include <map>
#include <string>
#include <vector>

namespace Kesto {

class MarkupNode
{
public:
    using AttributeMap = std::map<std::u16string, std::u16string>;

    // A name and value as a tag's reader gathers them before handing them over together.
    struct Attribute
    {
        std::u16string name;
        std::u16string value;
    };

    enum Kind : int
    {
        kNone = 0,
        kStartTag = 1,
        kEndTag = 2,
        kText = 3,
        kInstruction = 4,
        kComment = 5,
    };

    MarkupNode() = default;
    // The copy's order points into the copy's own map.
    MarkupNode(const MarkupNode& other);
    MarkupNode& operator=(const MarkupNode& other);
    ~MarkupNode() = default;

    // Inserts the pair, or replaces the value of a name already present; then lists the entry in
    // the order unless the name is "/" (the stray slash of a tag written "<a />").
    void AddAttribute(const std::u16string& name, const std::u16string& value);
    // The same as AddAttribute for each of the first count entries in turn. The entries' values
    // may be swapped for storage the node no longer needs.
    void AddAttributes(std::vector<Attribute>& list, size_t count);
    void Clear();

    int kind = kNone;
    // The path of open elements when the node began ("a/b"); an end tag's includes its element.
    std::u16string section;
    // Tag name, text, or the target of an instruction.
    std::u16string value;
    // The rest of an instruction, or the text of a comment.
    std::u16string instruction;
    AttributeMap attributes;
    // The attributes in the order written; a name written twice is listed twice.
    std::vector<AttributeMap::iterator> attributeOrder;

private:
    // Moves every entry of map into the spare entries.
    void Recycle(AttributeMap& map);

    // The attributes of the last node that had any, kept by Clear: documents repeat the same
    // names in the same order from tag to tag, and such a tag takes these entries over whole.
    AttributeMap mPrevious;
    std::vector<AttributeMap::iterator> mPreviousOrder;
    // Each name of mPrevious is listed exactly once in mPreviousOrder.
    bool mPreviousPlain = false;
    // Entries taken out of the map by Clear, kept with their strings' storage for the next
    // attributes, so a node reused for a whole document stops allocating.
    std::vector<AttributeMap::node_type> mSpareEntries;
};

} // namespace Kesto
