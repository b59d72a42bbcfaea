#pragma once

#include "engine/core/ColorRgba.h"
#include "engine/fonts/DataElement.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Kesto {

// Reads font descriptor files: UTF-16LE text cut into commands (by ';' outside quotes), each
// command tokenised into a list of values (tokens and nested lists) and handed to HandleCommand,
// which a derived class supplies. Keeps named values (defines, case-insensitive) and offers the
// conversions command handlers read their parameters with.
class DescParser
{
public:
    // Option bits.
    static constexpr int kSemicolonEndsCommand = 1;
    static constexpr int kUnindentedLineStartsCommand = 2;
    // Lists nest at most this deep, in a command and in a value built from defines.
    static constexpr int kMaxListDepth = 64;
    // A value built from defines holds at most this many elements in all.
    static constexpr size_t kMaxValueElements = size_t(1) << 16;

    DescParser() = default;
    DescParser(const DescParser&) = delete;
    DescParser& operator=(const DescParser&) = delete;
    virtual ~DescParser();

    // Stores the message as the error text; returns false.
    virtual bool Error(const std::u16string& message);
    // The define of name (any case), owned by the parser, or null.
    virtual DataElement* GetDefine(const std::u16string& name);
    // Runs one command (its first element is the name); true to go on reading.
    virtual bool HandleCommand(ListDataElement& command) = 0;

    // Reads and runs the whole file (through the pak-aware file functions). False when it cannot
    // be opened (no message) or a command fails.
    bool LoadDescriptor(const std::string& path);
    // The same over text already in memory.
    bool LoadDescriptorText(const std::u16string& text);

    bool ParseCommand(const std::u16string& command);
    // Tokenises text from *position into list; nested is true inside parentheses.
    bool ParseToList(const std::u16string& text, ListDataElement* list, bool nested, size_t* position);

    static bool IsImmediate(const std::u16string& text);
    static std::u16string Unquote(const std::u16string& text);
    static std::u16string DataElementToString(const DataElement* element);

    bool DereferenceList(const ListDataElement* source, ListDataElement* destination);
    bool DataToList(const DataElement* value, ListDataElement* destination);
    bool DataToString(const DataElement* value, std::u16string* text);
    bool DataToStringVector(const DataElement* value, std::vector<std::u16string>* strings);
    bool DataToIntVector(const DataElement* value, std::vector<int>* ints);
    bool DataToDoubleVector(const DataElement* value, std::vector<double>* doubles);
    bool DataToColor(const DataElement* value, ColorRgba* color);

    // Replaces the define of name (upper-cased) with value, which the parser then owns.
    void SetDefine(const std::u16string& name, DataElement* value);
    void RemoveDefine(const std::u16string& name);
    static std::u16string DefineKey(const std::u16string& name);

    int mOptions = kSemicolonEndsCommand;
    std::u16string mError;
    int mCurrentLine = 0;
    std::u16string mCurrentCommand;
    std::map<std::u16string, DataElement*> mDefines;

private:
    // Reads commands from next() until it gives 0xFFFF.
    bool ReadCommands(const std::function<char16_t()>& next);
    bool ParseToListAt(const std::u16string& text, ListDataElement* list, bool nested, size_t* position,
                       int depth);
    bool DereferenceAt(const ListDataElement* source, ListDataElement* destination, int depth,
                       size_t* elements);
};

} // namespace Kesto
