/*
 * Turns the settings file into a function that looks up attributes of its root element by name.
 */
#include "game/shell/UserSettingsFile.h"

#include "game/shell/GameLog.h"
#include "game/shell/XmlHelpers.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

DebugSettings::SettingsAttribute OpenUserSettingsFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto document = std::shared_ptr<XmlDocument>(XmlCreateDocument());
    if (!XmlLoadBuffer(bytes.data(), bytes.size(), *document)) {
        Log("WARNING: %s is not a well-formed XML document; the developer settings keep their defaults",
            path.c_str());
        return {};
    }
    const XmlNode root = document->document_element();
    if (std::string(root.name()) != "usersettings")
        return {};
    // The node is only a handle into the document, so the function shares ownership of the
    // document to keep it alive. A missing attribute gives nullopt, which differs from an
    // attribute with empty text.
    return [document, root](const char* key) -> std::optional<std::string> {
        const XmlAttribute attribute = root.attribute(key);
        if (!attribute)
            return std::nullopt;
        return std::string(attribute.value());
    };
}
