/*
 * Keeps a per-thread chain of strict scopes and sends each fault to the innermost one.
 * Constructing a scope makes it current and destroying it brings back the one around it, so scopes
 * on a thread must end in the reverse order of their creation. The two helpers after the class
 * word a fault about an attribute and check that a required child is there.
 */
#include "game/shell/XmlStrictNumbers.h"

#include "game/shell/XmlHelpers.h"

#include <string_view>

namespace {

thread_local XmlStrictNumbers* tScope = nullptr;

} // namespace

XmlStrictNumbers::XmlStrictNumbers() : mOuter(tScope)
{
    tScope = this;
}

XmlStrictNumbers::~XmlStrictNumbers()
{
    tScope = mOuter;
}

bool XmlStrictNumbers::Active()
{
    return tScope != nullptr;
}

void XmlStrictNumbers::Report(pugi::xml_node where, const std::string& text)
{
    // The document's root is kept, so faults from several documents read in one scope can be told
    // apart.
    if (tScope)
        tScope->mFaults.push_back({text, where ? where.root() : pugi::xml_node()});
}

std::string XmlDescribeAttribute(pugi::xml_node element, const char* name)
{
    std::string text = XmlUtf8ToNarrow(element.name());
    // The element's own name, unless that is the attribute described.
    if (pugi::xml_attribute own = element.attribute("name"); own && std::string_view(name) != "name")
        text += " \"" + XmlUtf8ToNarrow(own.value()) + "\"";
    text += std::string(" ") + name + "=\"" + XmlUtf8ToNarrow(element.attribute(name).value()) + "\"";
    return text;
}

pugi::xml_node XmlRequireChild(pugi::xml_node parent, const char* child,
                               std::initializer_list<const char*> attributes)
{
    const pugi::xml_node found = parent ? parent.child(child) : pugi::xml_node();
    // A null parent adds no fault, so one missing element is not reported again for what should
    // lie below it.
    if (!XmlStrictNumbers::Active() || !parent)
        return found;
    if (!found) {
        XmlStrictNumbers::Report(parent, std::string(parent.name()) + " has no element \"" + child + "\"");
        return found;
    }
    // Each missing attribute is a fault of its own, and the child is still returned.
    for (const char* attribute : attributes)
        if (!found.attribute(attribute))
            XmlStrictNumbers::Report(found, std::string(child) + " has no \"" + attribute + "\"");
    return found;
}
