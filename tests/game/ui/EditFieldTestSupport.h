#pragma once

// A fixed-width font for edit-field tests, a clipboard that records what it gets, and a small
// step language for editing tables.

#include "engine/fonts/Font.h"
#include "game/ui/EditFieldModel.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace EditFieldTest {

// Every character 10 pixels wide but control characters and U+4E00, which it cannot draw.
class FixedFont : public Kesto::Font
{
public:
    static constexpr int kCharWidth = 10;
    static constexpr char16_t kMissing = 0x4E00;

    FixedFont()
    {
        mAscent = 12;
        mHeight = 16;
    }
    int CharWidth(char16_t c) override { return c < 32 || c == kMissing ? 0 : kCharWidth; }
    int StringWidth(const std::u16string& text) override
    {
        int width = 0;
        for (char16_t c : text)
            width += CharWidth(c);
        return width;
    }
    Font* Duplicate() override { return new FixedFont(*this); }
};

class RecordingClipboard : public EditFieldModel::Clipboard
{
public:
    void Copy(const std::u16string& text) override { contents = text, ++copies; }
    std::u16string Paste() override { return contents; }

    std::u16string contents;
    int copies = 0;
};

struct Step
{
    int key = 0;
    char16_t character = 0;
    EditFieldModel::Modifiers modifiers;
};

// Steps, separated by spaces: "=abc" types a, b, c; "SP" a space; "BS", "DEL", "HOME", "END",
// "L", "R" keys, with "S-" (Shift), "C-" (Ctrl) or "CS-" before them; "^C", "^X", "^V", "^Z"
// the control characters (with "S-" before them: Shift held); "K<n>" a key by its decimal code,
// "#<hex>" a character by its code.
inline std::vector<Step> ParseSteps(const std::u16string& script)
{
    std::vector<Step> steps;
    size_t start = 0;
    while (start < script.size()) {
        size_t end = script.find(u' ', start);
        if (end == std::u16string::npos)
            end = script.size();
        std::u16string token = script.substr(start, end - start);
        start = end + 1;
        if (token.empty())
            continue;
        if (token[0] == u'=') {
            for (size_t i = 1; i < token.size(); ++i)
                steps.push_back({0, token[i], {}});
            continue;
        }
        Step step;
        if (token.rfind(u"CS-", 0) == 0) {
            step.modifiers = {true, true};
            token = token.substr(3);
        } else if (token.rfind(u"S-", 0) == 0) {
            step.modifiers.shift = true;
            token = token.substr(2);
        } else if (token.rfind(u"C-", 0) == 0) {
            step.modifiers.ctrl = true;
            token = token.substr(2);
        }
        std::string narrow(token.begin(), token.end());
        if (narrow == "SP")
            step.character = 32;
        else if (narrow == "BS")
            step.key = 8;
        else if (narrow == "DEL")
            step.key = 46;
        else if (narrow == "HOME")
            step.key = 36;
        else if (narrow == "END")
            step.key = 35;
        else if (narrow == "L")
            step.key = 37;
        else if (narrow == "R")
            step.key = 39;
        else if (narrow == "^C")
            step.character = 3;
        else if (narrow == "^X")
            step.character = 24;
        else if (narrow == "^V")
            step.character = 22;
        else if (narrow == "^Z")
            step.character = 26;
        else if (narrow[0] == 'K')
            step.key = std::stoi(narrow.substr(1));
        else if (narrow[0] == '#')
            step.character = char16_t(std::stoi(narrow.substr(1), nullptr, 16));
        else
            throw std::invalid_argument("unknown step " + narrow);
        steps.push_back(step);
    }
    return steps;
}

} // namespace EditFieldTest
