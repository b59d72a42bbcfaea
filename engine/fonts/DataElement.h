#pragma once

#include <string>
#include <vector>

namespace Kesto {

// A value of a font descriptor command: one token or a parenthesised, possibly nested list.
class DataElement
{
public:
    explicit DataElement(bool isList) : mIsList(isList) {}
    virtual ~DataElement() = default;
    // A new, independent copy owned by the caller.
    virtual DataElement* Duplicate() const = 0;

    bool mIsList;

protected:
    DataElement(const DataElement&) = default;
    DataElement& operator=(const DataElement&) = default;
};

// One token as the tokenizer produced it: quote characters kept, escape backslashes removed.
class SingleDataElement : public DataElement
{
public:
    SingleDataElement() : DataElement(false) {}
    explicit SingleDataElement(std::u16string text) : DataElement(false), mText(std::move(text)) {}
    SingleDataElement(const SingleDataElement&) = default;
    SingleDataElement& operator=(const SingleDataElement&) = default;
    DataElement* Duplicate() const override { return new SingleDataElement(*this); }

    std::u16string mText;
};

// A list of owned elements; copies are deep.
class ListDataElement : public DataElement
{
public:
    ListDataElement() : DataElement(true) {}
    ListDataElement(const ListDataElement& other);
    // Deletes this list's elements, then appends duplicates of other's.
    ListDataElement& operator=(const ListDataElement& other);
    ~ListDataElement() override;
    DataElement* Duplicate() const override { return new ListDataElement(*this); }

    // Takes ownership of element.
    void Append(DataElement* element) { mElements.push_back(element); }
    void Clear();
    size_t Size() const { return mElements.size(); }

    std::vector<DataElement*> mElements;
};

} // namespace Kesto
