/*
 * Builds font objects from the "font" elements of an XML root and keeps them in a map that owns
 * them. GetFont hands out plain pointers, so a caller's pointer lasts only until SetFont stores
 * another font under that name or the registry is destroyed.
 */
#include "game/ui/KtFont.h"

#include "engine/fonts/ImageFont.h"
#include "engine/fonts/SysFont.h"

KtFont::KtFont(Kesto::FontHost* host) : mHost(host)
{}

KtFont::~KtFont() = default;

void KtFont::Load(XmlNode root)
{
    for (XmlNode element : root.children("font")) {
        char name[128] = {};
        char type[128] = {};
        XmlGetAttr(element, "name", name, sizeof(name));
        XmlGetAttr(element, "type", type, sizeof(type));
        std::unique_ptr<Kesto::Font> font;
        if (std::string(type) == "System") {
            std::string face;
            int size = 0;
            bool bold = false;
            bool italic = false;
            bool underline = false;
            XmlGetAttrStringA(element, "face", face);
            XmlGetAttrIntSigned(element, "size", size);
            XmlGetAttrBool(element, "bold", bold);
            XmlGetAttrBool(element, "italic", italic);
            XmlGetAttrBool(element, "underline", underline);
            font = std::make_unique<Kesto::SysFont>(face, size, bold, italic, underline);
        } else if (std::string(type) == "Image" && mHost) {
            std::string face;
            float scale = 1.0f;
            XmlGetAttrStringA(element, "face", face);
            XmlGetAttrFloat(element, "scale", scale);
            auto imageFont = std::make_unique<Kesto::ImageFont>(mHost, face);
            imageFont->SetScale(scale);
            imageFont->EnsurePrepared();
            font = std::move(imageFont);
        }
        // Null for an unknown type and for an image font without a host. Such an entry stores
        // nothing, so an earlier font of the same name stays in use.
        if (font)
            SetFont(name, std::move(font));
    }
}

Kesto::Font* KtFont::GetFont(const std::string& name) const
{
    const auto found = mFonts.find(name);
    return found == mFonts.end() ? nullptr : found->second.get();
}

void KtFont::SetFont(const std::string& name, std::unique_ptr<Kesto::Font> font)
{
    // The assignment destroys the font stored before, so controls that took its pointer must fetch
    // the name again.
    mFonts[name] = std::move(font);
}
