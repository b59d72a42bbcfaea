/*
 * Keeps a node's attributes in a map plus a list of iterators giving their written order, and
 * reuses that storage from node to node. Clear parks the attributes in mPrevious; AddAttributes
 * takes that map back whole when the next tag repeats its names, and otherwise AddAttribute draws
 * on the spare entries that Recycle fills.
 */
#include "engine/resources/MarkupNode.h"

#include <cstring>

namespace Kesto {

MarkupNode::MarkupNode(const MarkupNode& other)
    : kind(other.kind), section(other.section), value(other.value), instruction(other.instruction),
      attributes(other.attributes)
{
    // Copied iterators would still point into the other node's map, so each one is looked up again
    // by name.
    for (const auto& entry : other.attributeOrder)
        attributeOrder.push_back(attributes.find(entry->first));
}

MarkupNode& MarkupNode::operator=(const MarkupNode& other)
{
    if (this != &other) {
        kind = other.kind;
        section = other.section;
        value = other.value;
        instruction = other.instruction;
        attributes = other.attributes;
        attributeOrder.clear();
        for (const auto& entry : other.attributeOrder)
            attributeOrder.push_back(attributes.find(entry->first));
    }
    return *this;
}

void MarkupNode::AddAttribute(const std::u16string& name, const std::u16string& newValue)
{
    auto entry = attributes.find(name);
    if (entry != attributes.end()) {
        entry->second = newValue;
    } else if (!mSpareEntries.empty()) {
        AttributeMap::node_type spare = std::move(mSpareEntries.back());
        mSpareEntries.pop_back();
        // A key can be changed only while its entry is outside the map; insert then puts it at its
        // sorted place.
        spare.key() = name;
        spare.mapped() = newValue;
        entry = attributes.insert(std::move(spare)).position;
    } else {
        entry = attributes.emplace(name, newValue).first;
    }
    if (name != u"/")
        attributeOrder.push_back(entry);
}

void MarkupNode::AddAttributes(std::vector<Attribute>& list, size_t count)
{
    // Names must match one by one, in order, and mPreviousPlain must hold: "a" written twice plus
    // a "/" gives two map entries and two listed ones, yet not the same two.
    if (attributes.empty() && mPreviousPlain && count > 0 && mPreviousOrder.size() == count) {
        bool same = true;
        for (size_t i = 0; i < count && same; ++i) {
            const std::u16string& previous = mPreviousOrder[i]->first;
            same = previous.size() == list[i].name.size() &&
                   std::memcmp(previous.data(), list[i].name.data(), previous.size() * sizeof(char16_t)) == 0;
        }
        if (same) {
            // Swapping leaves both previous containers empty, as this node's were.
            attributes.swap(mPrevious);
            attributeOrder.swap(mPreviousOrder);
            mPreviousPlain = false;
            for (size_t i = 0; i < count; ++i)
                attributeOrder[i]->second.swap(list[i].value);
            return;
        }
    }
    for (size_t i = 0; i < count; ++i)
        AddAttribute(list[i].name, list[i].value);
}

void MarkupNode::Recycle(AttributeMap& map)
{
    while (!map.empty())
        mSpareEntries.push_back(map.extract(map.begin()));
}

void MarkupNode::Clear()
{
    kind = kNone;
    section.clear();
    value.clear();
    instruction.clear();
    // A node without attributes, such as text between two tags, leaves mPrevious as it was for the
    // next tag.
    if (!attributes.empty()) {
        // Emptying mPrevious first makes the swap below leave attributes empty.
        Recycle(mPrevious);
        // Iterators stay valid across a swap; they then point into mPrevious.
        mPreviousPlain = attributes.size() == attributeOrder.size() && attributes.count(u"/") == 0;
        attributes.swap(mPrevious);
        attributeOrder.swap(mPreviousOrder);
    }
    attributeOrder.clear();
}

} // namespace Kesto
