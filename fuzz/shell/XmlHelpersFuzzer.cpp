// Parses the input as an XML document file and reads every attribute of every element with
// every getter.
#include "game/shell/XmlHelpers.h"

#include <cstdint>

// Drives the attribute getters with names taken from the parsed tree itself, so each lookup is for
// an attribute its element really has and the value is what varies. A buffer that does not parse
// ends the run before any getter is called. The results are not compared with anything.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XmlDocument document;
    if (!XmlLoadBuffer(data, size, document)) {
        return 0;
    }
    static const XmlFlagName flags[] = {{"left", 1}, {"right", 2}, {"top", 4}};
    XmlForEachNode(document.document_element(), "//*", [](XmlNode node) {
        for (const XmlAttribute attribute : node.attributes()) {
            const char* name = attribute.name();
            char narrow[16];
            char16_t wide[16];
            std::u16string wideString;
            std::string text;
            unsigned int u = 0;
            int i = 0;
            float f = 0;
            bool b = false;
            Kesto::ColorRgba color;
            Kesto::KestoVector2 point;
            uint32_t bits = 0;
            XmlGetAttr(node, name, narrow, sizeof narrow);
            // The size here counts char16_t units, not bytes: sizeof wide would be 32 and claim
            // twice the room.
            XmlGetAttrWide(node, name, wide, 16);
            XmlGetAttrWide(node, name, wideString, 2048);
            XmlGetAttrStringA(node, name, text);
            XmlGetAttrInt(node, name, u);
            XmlGetAttrIntSigned(node, name, i);
            XmlGetAttrFloat(node, name, f);
            XmlGetAttrBool(node, name, b);
            XmlGetAttrBoolA(node, name, b);
            XmlGetAttrColor(node, name, color);
            XmlGetAttrPoint(node, name, point);
            // The 3 must match the number of entries in flags.
            XmlGetAttrFlags(node, name, flags, 3, bits);
        }
        return true;
    });
    return 0;
}
