#pragma once
// System message boxes: the styles and answers keep the numbers of the Windows boxes the
// engine was written for, so engine code reads as before and recorded answers keep their
// meaning.
#include "platform/window/WindowMessages.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace Kesto::Platform {

// Button sets (low 4 bits of the style).
constexpr uint32_t kMbOk = 0x0;
constexpr uint32_t kMbOkCancel = 0x1;
constexpr uint32_t kMbYesNoCancel = 0x3;
constexpr uint32_t kMbYesNo = 0x4;
constexpr uint32_t kMbRetryCancel = 0x5;
// Icons.
constexpr uint32_t kMbIconError = 0x10;
constexpr uint32_t kMbIconQuestion = 0x20;
constexpr uint32_t kMbIconWarning = 0x30;
constexpr uint32_t kMbIconInformation = 0x40;
// Default button: the first unless one of these says otherwise.
constexpr uint32_t kMbDefButton2 = 0x100;
constexpr uint32_t kMbDefButton3 = 0x200;

// Answers.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdRetry = 4;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// The buttons of a style, left to right, as answers.
std::vector<int> MessageBoxButtons(uint32_t style);
// The answer of the style's default button (what Enter would give).
int MessageBoxDefaultAnswer(uint32_t style);
// The answer of a box closed without a button (what Escape would give): Cancel or No, or the
// only button.
int MessageBoxEscapeAnswer(uint32_t style);

class MessageBoxService
{
public:
    virtual ~MessageBoxService() = default;
    // Shows a modal box and returns the answer. owner: the program's window the box belongs to
    // (null: none), which the box stays above, also when that window shows full screen.
    virtual int Show(WindowHandle owner, const std::u16string& text, const std::u16string& caption,
                     uint32_t style) = 0;
};

// Without a display: writes the caption and text on one stderr line and gives the style's
// default answer.
class ConsoleMessageBox final : public MessageBoxService
{
public:
    int Show(WindowHandle owner, const std::u16string& text, const std::u16string& caption,
             uint32_t style) override;
};

// For tests: records every box and answers from a script (the default answer once the
// script is used up).
class ScriptedMessageBox final : public MessageBoxService
{
public:
    struct Shown
    {
        std::u16string text;
        std::u16string caption;
        uint32_t style;
    };

    void Answer(int answer) { mAnswers.push_back(answer); }

    int Show(WindowHandle, const std::u16string& text, const std::u16string& caption, uint32_t style) override
    {
        shown.push_back({text, caption, style});
        if (mAnswers.empty())
            return MessageBoxDefaultAnswer(style);
        int answer = mAnswers.front();
        mAnswers.pop_front();
        return answer;
    }

    std::vector<Shown> shown;

private:
    std::deque<int> mAnswers;
};

// UTF-16 to UTF-8 for the edge to SDL and the terminal (unpaired surrogates become U+FFFD).
std::string Utf16ToUtf8(const std::u16string& text);

} // namespace Kesto::Platform
