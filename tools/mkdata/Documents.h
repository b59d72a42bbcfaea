#pragma once

// XML sources: read with pugixml, every <repeat var="NAME" from="A" to="B"> element replaced by
// its children once per integer A..B, and ${...} expanded (Expand.h) in every attribute and text.

#include <pugixml.hpp>
#include <string>

namespace Mkdata {

// Loads and expands the document at path (errors name shownName and the line). Throws SourceError.
void LoadExpandedDocument(const std::string& path, const std::string& shownName,
                          pugi::xml_document& document);

// The document as the generator writes every XML output: UTF-8 with a declaration, two-space
// indents, '\n' line ends.
std::string SaveDocument(const pugi::xml_document& document);

} // namespace Mkdata
