#pragma once
// Strict reading of the numbers of one set of documents (a level and its scene). While a scope
// lives on a thread, the number getters of XmlHelpers on that thread take a text only when it
// begins with a number: an optional '-' as its first character and digits within 32 bits
// (decimals: also a point and fraction digits, a finite value). They read it as they always do,
// its leading number, so "84 ", "84.0" for an integer or "187 dollars" read 84 or 187. A text
// with no leading number ("abc", " 84", "+2") or past 32 bits is recorded as a fault here and
// leaves the caller's variable untouched. A number read keeps its value, whatever it is: the
// readings set no range of their own. Loaders add their own faults through Report (an element
// the documents must hold, an id that must name something). Outside a scope nothing changes: the
// getters keep their lenient rules and Report does nothing.
//
// Scopes nest; the innermost one collects.
#include <initializer_list>
#include <pugixml.hpp>
#include <string>
#include <vector>

class XmlStrictNumbers
{
public:
    struct Fault
    {
        std::string text;    // what is wrong, e.g. params normal="abc" is not a number
        pugi::xml_node root; // the document it was found in (null when not known)
    };

    XmlStrictNumbers();
    ~XmlStrictNumbers();
    XmlStrictNumbers(const XmlStrictNumbers&) = delete;
    XmlStrictNumbers& operator=(const XmlStrictNumbers&) = delete;

    // Whether a scope lives on this thread.
    static bool Active();
    // Records a fault in this thread's scope; nothing without one.
    static void Report(pugi::xml_node where, const std::string& text);

    const std::vector<Fault>& Faults() const { return mFaults; }

private:
    XmlStrictNumbers* mOuter;
    std::vector<Fault> mFaults;
};

// How a fault names an attribute: the element, its "name" when it has one (and is not the
// attribute), and the attribute with its text, e.g. object "material01" skin="0499".
std::string XmlDescribeAttribute(pugi::xml_node element, const char* name);

// The element `child` of `parent`, which must be there with each of the attributes: inside a
// strict scope whatever is missing is a fault. The child, or a null node.
pugi::xml_node XmlRequireChild(pugi::xml_node parent, const char* child,
                               std::initializer_list<const char*> attributes);
