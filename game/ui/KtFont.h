#pragma once

// The font registry: "cfg\ui.xml" names its fonts, each a system font (FreeType stand-in for a
// GDI font) or an image font built from a font descriptor; controls take them by name.

#include "game/shell/XmlHelpers.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kesto {
class Font;
class FontHost;
} // namespace Kesto

class KtFont
{
public:
    // The host serves the image fonts' pictures; without one, "Image" entries are skipped.
    explicit KtFont(Kesto::FontHost* host = nullptr);
    virtual ~KtFont();
    KtFont(const KtFont&) = delete;
    KtFont& operator=(const KtFont&) = delete;

    // Every "font" child of the root: "System" (face, size, bold, italic, underline) or "Image"
    // (face = descriptor path, scale); other types are skipped. A later font of a name replaces
    // (and deletes) the earlier one. An image font whose descriptor or pictures could not be
    // loaded stays, drawing nothing (the font reports its own descriptor errors).
    void Load(XmlNode root);
    // The font of that name, or null. Never adds an entry.
    Kesto::Font* GetFont(const std::string& name) const;
    // Stores a font under the name, deleting one it replaces.
    void SetFont(const std::string& name, std::unique_ptr<Kesto::Font> font);
    size_t Size() const { return mFonts.size(); }

private:
    Kesto::FontHost* mHost;
    std::map<std::string, std::unique_ptr<Kesto::Font>> mFonts;
};
