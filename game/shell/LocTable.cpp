/*
 * Maps text IDs to UTF-16 strings, keeps named values for use in texts, and finds names left
 * unreplaced in a finished text. An ID without a text comes back as the ID behind a dollar sign,
 * the form UnfilledName looks for, so a gap shows on screen and can be logged. Both tables are
 * reached through process-wide pointers with a built-in fallback.
 */
#include "game/shell/LocTable.h"

#include "engine/core/StringUtils.h"
#include "game/shell/GameLog.h"

#include <atomic>

namespace {

constexpr size_t kIdBufferSize = 128;
constexpr size_t kTextCapacity = 2048;

std::atomic<LocTable*> sLocTable{nullptr};
std::atomic<TextVarTable*> sTextVarTable{nullptr};

} // namespace

bool LocTable::Load()
{
    return LoadFromFile(kFileName);
}

bool LocTable::LoadFromFile(const std::string& fileName)
{
    const std::unique_ptr<XmlDocument> document = XmlOpen(fileName);
    if (!document) {
        Log("ERROR: cannot read the texts file %s", fileName.c_str());
        return false;
    }
    if (!LoadFromDocument(*document)) {
        Log("ERROR: the texts file %s has no root element", fileName.c_str());
        return false;
    }
    return true;
}

bool LocTable::LoadFromDocument(const XmlDocument& document)
{
    const XmlNode root = document.child("root");
    if (!root) {
        return false;
    }
    for (const XmlNode entry : root.children("loc")) {
        char id[kIdBufferSize];
        // An entry whose ID cannot be read is skipped, and loading goes on.
        if (!XmlGetAttr(entry, "id", id, sizeof id)) {
            continue;
        }
        std::u16string text;
        // The result is not checked: the ID gets an entry either way, and GetString then returns
        // that entry, not the dollar form.
        XmlGetAttrWide(entry, "text", text, kTextCapacity);
        // emplace does not overwrite, so the first text of an ID stays, also across several loads.
        mTexts.emplace(id, std::move(text));
    }
    return true;
}

std::u16string LocTable::GetString(const std::string& id) const
{
    const auto found = mTexts.find(id);
    if (found != mTexts.end()) {
        return found->second;
    }
    return u"$" + Kesto::WidenString(id);
}

namespace {

bool NameStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool NamePart(char16_t c)
{
    return NameStart(c) || (c >= u'0' && c <= u'9');
}

} // namespace

std::string UnfilledName(const std::u16string& text)
{
    for (size_t at = text.find(u'$'); at != std::u16string::npos; at = text.find(u'$', at + 1)) {
        // A dollar sign before a digit, a space or the end is plain text: "Pay $5 to $hero!"
        // yields "$hero". In "$$hero" the first sign is passed over and the second one matches.
        if (at + 1 >= text.size() || !NameStart(text[at + 1]))
            continue;
        std::string name = "$";
        // NamePart admits only ASCII, so narrowing to char loses nothing.
        for (size_t i = at + 1; i < text.size() && NamePart(text[i]); ++i)
            name += char(text[i]);
        return name;
    }
    return "";
}

bool WarnUnfilledName(const std::u16string& text, const char* where)
{
    const std::string name = UnfilledName(text);
    if (name.empty())
        return false;
    Log("WARNING: %s shows \"%s\", a name no text or value filled", where, name.c_str());
    return true;
}

void TextVarTable::SetText(const std::string& name, const std::u16string& text)
{
    mValues[name] = text;
}

void TextVarTable::SetInt(const std::string& name, int value)
{
    mValues[name] = Kesto::WidenString(std::to_string(value));
}

std::u16string& TextVarTable::Get(const std::string& name)
{
    // An unknown name is added with an empty text; the caller can change the stored value through
    // the reference.
    return mValues[name];
}

LocTable& GetLocTable()
{
    static LocTable empty;
    // Read once, so the test and the use see the same pointer even if another thread sets a new
    // one in between.
    LocTable* table = sLocTable.load();
    return table ? *table : empty;
}

void SetLocTable(LocTable* table)
{
    // The table is not owned: whoever set it must set another or null before destroying it.
    sLocTable.store(table);
}

TextVarTable& GetTextVarTable()
{
    // Values written while no table is set go here and are not carried over to a table set later.
    static TextVarTable fallback;
    TextVarTable* table = sTextVarTable.load();
    return table ? *table : fallback;
}

void SetTextVarTable(TextVarTable* table)
{
    sTextVarTable.store(table);
}
