#pragma once

// The localisation table: every text the game shows, looked up by id. "cfg\loc.xml" is read once
// at start-up and the table never changes afterwards.

#include "game/shell/XmlHelpers.h"

#include <map>
#include <string>

class LocTable
{
public:
    // The file the game reads its texts from.
    static constexpr const char* kFileName = "cfg\\loc.xml";

    // Reads kFileName. False (and an "ERROR: " line in the developer log) when the document
    // cannot be read or has no "root"; the table then stays as it was, so every text shows as
    // "$" and its id.
    bool Load();
    bool LoadFromFile(const std::string& fileName);
    // Adds every "root/loc" entry of the document: "id" (at most 127 characters; entries
    // without one are skipped) and "text" (the empty text when missing or 2048 characters or
    // longer). An id seen before keeps its first text.
    bool LoadFromDocument(const XmlDocument& document);

    // The stored text, or "$" followed by the id for an id that is not in the table. Never adds
    // an entry.
    std::u16string GetString(const std::string& id) const;
    bool Contains(const std::string& id) const { return mTexts.count(id) != 0; }
    size_t Size() const { return mTexts.size(); }

private:
    std::map<std::string, std::u16string> mTexts;
};

// Named wide texts that text controls substitute where the name stands between two percent
// signs ("money", "day", "profile_name"...). Entries are created on first use and never removed.
class TextVarTable
{
public:
    void SetText(const std::string& name, const std::u16string& text);
    // The integer in decimal, with a '-' for negatives and no grouping.
    void SetInt(const std::string& name, int value);
    // The stored value; a missing name is created with the empty text.
    std::u16string& Get(const std::string& name);

private:
    std::map<std::string, std::u16string> mValues;
};

// The application's tables. The application registers the ones it owns at construction and
// clears them at destruction; until then these answer with a process-wide empty table of their
// own, so a lookup never fails.
LocTable& GetLocTable();
void SetLocTable(LocTable* table);
TextVarTable& GetTextVarTable();
void SetTextVarTable(TextVarTable* table);

// The first name a text shows unfilled: "$" followed by a letter or '_' and then letters, digits
// and '_' (how an id missing from the table reads), or empty when there is none. "$12" is money.
std::string UnfilledName(const std::u16string& text);
// The text drawers' check before they show a text: one "WARNING: " line naming the first unfilled
// name when the text has one. True when it had.
bool WarnUnfilledName(const std::u16string& text, const char* where);
