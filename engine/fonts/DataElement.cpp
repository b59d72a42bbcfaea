/*
 * Gives ListDataElement deep copies and sole ownership of its elements, each duplicated or deleted
 * through its virtual methods.
 */
#include "engine/fonts/DataElement.h"

namespace Kesto {

ListDataElement::ListDataElement(const ListDataElement& other) : DataElement(true)
{
    mElements.reserve(other.mElements.size());
    for (const DataElement* element : other.mElements)
        mElements.push_back(element->Duplicate());
}

ListDataElement& ListDataElement::operator=(const ListDataElement& other)
{
    // Assigning a list to itself would otherwise delete the elements before they could be
    // duplicated.
    if (this == &other)
        return *this;
    Clear();
    for (const DataElement* element : other.mElements)
        mElements.push_back(element->Duplicate());
    return *this;
}

ListDataElement::~ListDataElement()
{
    Clear();
}

void ListDataElement::Clear()
{
    for (DataElement* element : mElements)
        delete element;
    mElements.clear();
}

} // namespace Kesto
