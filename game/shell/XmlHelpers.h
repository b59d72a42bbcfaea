#pragma once

// The game reads every XML document (configuration, interface, texts, effects, cutscenes, levels,
// scenes, atlas packs, developer settings) through these free functions over pugixml: open a
// document from the archives, run a callback over the nodes an XPath expression selects, and read
// attributes as text, integers, decimals, booleans, colours, points and flags.
//
// Every getter returns whether the attribute was present and leaves the caller's variable
// untouched when it was not, so a loader sets its defaults first and then reads over them.
// Nothing here writes to the developer log; the loaders decide what to report.
//
// Narrow texts are Latin-1 (a character outside it reads as '?'); wide texts are UTF-16.

#include "engine/core/ColorRgba.h"
#include "engine/core/KestoVector2.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>

using XmlDocument = pugi::xml_document;
using XmlNode = pugi::xml_node;
using XmlAttribute = pugi::xml_attribute;

// --- Documents -----------------------------------------------------------------------------------

// A new empty document.
std::unique_ptr<XmlDocument> XmlCreateDocument();

// Reads the whole file through the pak-aware file functions (archives first, then the plain file
// system), decodes it (see XmlLoadBuffer) and parses it into the document, replacing what it held.
// False when the file cannot be opened or the text is not a well-formed document with one root.
bool XmlLoadFile(const std::string& fileName, XmlDocument& document);

// XmlCreateDocument then XmlLoadFile; null on failure.
std::unique_ptr<XmlDocument> XmlOpen(const std::string& fileName);

// Decodes file bytes and parses them into the document. The first bytes decide the encoding:
// EF BB (UTF-8 byte-order mark) skips three bytes and reads UTF-8; FF FE reads UTF-16
// little-endian and FE FF big-endian, each up to its first zero character; anything else is
// UTF-8. Text stops at the first zero byte (UTF-8) or unit (UTF-16). An encoding declaration
// inside the document changes nothing. Invalid sequences become U+FFFD; an odd last byte of
// UTF-16 text is dropped.
bool XmlLoadBuffer(const void* data, size_t size, XmlDocument& document);

// The decoding step of XmlLoadBuffer alone: the file's text as UTF-8.
std::string XmlDecodeText(const void* data, size_t size);

// --- Selection -----------------------------------------------------------------------------------

using XmlNodeCallback = bool (*)(XmlNode node, void* context1, void* context2);

// Calls the callback for each node the XPath expression selects below the node, in document
// order, until the callback returns false. False when the node is null or the expression does not
// compile; true otherwise, also for an empty selection.
bool XmlForEachNode(XmlNode node, const char* xpath, const std::function<bool(XmlNode)>& callback);
bool XmlForEachNode(XmlNode node, const char* xpath, XmlNodeCallback callback, void* context1,
                    void* context2);

// The first node the XPath expression selects, or a null node (also for a bad expression).
XmlNode XmlSelectNode(XmlNode node, const char* xpath);

// Inserts a new element before the reference child, or appends it when the reference is null.
// Null when the parent is null or is not an element or document.
XmlNode XmlInsertChild(XmlNode parent, const char* tagName, XmlNode referenceChild = XmlNode());

// --- Attribute getters ---------------------------------------------------------------------------

// Narrow (Latin-1) text cut to bufferSize - 1 characters and always terminated.
bool XmlGetAttr(XmlNode element, const char* name, char* buffer, size_t bufferSize);

// Wide text copied whole when text and terminator fit the capacity; when they do not, the buffer
// is left unchanged and the result is still true.
bool XmlGetAttrWide(XmlNode element, const char* name, char16_t* buffer, size_t capacity);
// The same rule with a string: too long a text leaves the string unchanged.
bool XmlGetAttrWide(XmlNode element, const char* name, std::u16string& value, size_t capacity);

// Inside a strict reading (see XmlStrictNumbers) the number getters take a text only when it
// begins with a number within 32 bits, which they read as they always do (a tail after it is
// left unread); any other text is recorded there as a fault and reads as absent.

// Decimal integer (see XmlParseDecimal) of the first 127 characters.
bool XmlGetAttrInt(XmlNode element, const char* name, unsigned int& value);
bool XmlGetAttrIntSigned(XmlNode element, const char* name, int& value);
bool XmlGetAttrIntA(XmlNode element, const char* name, unsigned int& value);

// Decimal number without exponent: integer part, '.', fraction digits; a leading '-' applies to
// the whole value. 1e3 reads 1, +2 reads 0, .5 reads 0.5.
bool XmlGetAttrFloat(XmlNode element, const char* name, float& value);
bool XmlGetAttrFloatA(XmlNode element, const char* name, float& value);

// True when the text is a prefix of "true" or begins with it (case matters, the empty text
// included); otherwise the integer of the text is not 0. A word ("false", "no", "True") reads
// false, also in a strict reading, which checks only a text written as a number.
bool XmlGetAttrBool(XmlNode element, const char* name, bool& value);
// Only the integer rule: "true" reads false here.
bool XmlGetAttrBoolA(XmlNode element, const char* name, bool& value);

// Narrow text of at most 4095 characters.
bool XmlGetAttrStringA(XmlNode element, const char* name, std::string& value);

// "r;g;b" with alpha 255; fewer than three numbers count as absent.
bool XmlGetAttrColor(XmlNode element, const char* name, Kesto::ColorRgba& value);

// "x;y"; fewer than two numbers count as absent.
bool XmlGetAttrPoint(XmlNode element, const char* name, Kesto::KestoVector2& value);

// One name of a flag table and its bits.
struct XmlFlagName
{
    const char* name;
    uint32_t bits;
};

// A comma-separated list of names read as the OR of their bits: each name takes the first table
// entry that equals it ignoring case (spaces are part of the name); unknown names add nothing.
bool XmlGetAttrFlags(XmlNode element, const char* name, const XmlFlagName* table, size_t tableSize,
                     uint32_t& value);

// --- Text rules shared with other readers --------------------------------------------------------

// Reads decimal digits from the start of the text: a '-' as the very first character negates;
// the first other character ends the scan; no digit gives 0. Digits beyond 32 bits wrap, so a
// ten-digit colour such as 4278190080 reads exactly. digitCount, when asked for, receives how many
// digits were read.
int XmlParseDecimal(std::string_view text, int* digitCount = nullptr);

// The decimal grammar of XmlGetAttrFloat.
float XmlParseFloat(std::string_view text);

// Latin-1 from UTF-8, '?' for every character beyond U+00FF.
std::string XmlUtf8ToNarrow(std::string_view utf8);
// UTF-16 from UTF-8 (invalid sequences become U+FFFD).
std::u16string XmlUtf8ToWide(std::string_view utf8);
