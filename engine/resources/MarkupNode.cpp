#include "engine/resources/MarkupNode.h"

namespace Kesto {

MarkupNode::MarkupNode(const MarkupNode& other)
    : kind(other.kind), section(other.section), value(other.value), instruction(other.instruction),
      attributes(other.attributes)
{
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
        spare.key() = name;
        spare.mapped() = newValue;
        entry = attributes.insert(std::move(spare)).position;
    } else {
        entry = attributes.emplace(name, newValue).first;
    }
    if (name != u"/")
        attributeOrder.push_back(entry);
}

void MarkupNode::Clear()
{
    kind = kNone;
    section.clear();
    value.clear();
    instruction.clear();
    attributeOrder.clear();
    while (!attributes.empty())
        mSpareEntries.push_back(attributes.extract(attributes.begin()));
}

} // namespace Kesto
