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
    auto entry = attributes.insert_or_assign(name, newValue).first;
    if (name != u"/")
        attributeOrder.push_back(entry);
}

void MarkupNode::Clear()
{
    kind = kNone;
    section.clear();
    value.clear();
    instruction.clear();
    attributes.clear();
    attributeOrder.clear();
}

} // namespace Kesto
