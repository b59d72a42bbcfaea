// The demo player's Marker List and Jump To Time dialogs: what they list, what they aim at, and
// how the keyboard and mouse drive them.
#include "engine/app/DemoPlayerDialog.h"

#include "platform/window/WindowMessages.h"

#include <gtest/gtest.h>

namespace {

using Kesto::DemoPlayerDialog;
using Result = DemoPlayerDialog::Result;
using namespace Kesto::Platform;

TEST(DemoPlayerDialog, MarkerListShowsTheMarkersAheadWithTheirTimeBeforeTheEnd)
{
    const std::vector<Kesto::DemoMarker> markers = {
        {"behind", 50}, {"now", 100}, {"tutorial", 101}, {"boss", 372400}, {"last", 380000}};
    auto dialog = DemoPlayerDialog::MarkerList(markers, 100, 380000, 10);
    EXPECT_EQ(dialog->GetTitle(), "Marker List");
    ASSERT_EQ(dialog->GetEntries().size(), 3u);
    EXPECT_EQ(dialog->GetEntries()[0].text, "tutorial (01:03:18)");
    EXPECT_EQ(dialog->GetEntries()[1].text, "boss (00:01:16)");
    EXPECT_EQ(dialog->GetEntries()[2].text, "last (00:00:00)");

    // A single click selects; a double click on an entry jumps to it.
    const Kesto::IntRect bounds = dialog->GetBounds();
    const int x = bounds.mX + 50;
    const int secondRow = bounds.mY + 18 + 10 + 16 + 5;
    EXPECT_EQ(dialog->MouseDown(x, secondRow, 1), Result::Open);
    EXPECT_EQ(dialog->GetSelected(), 1);
    EXPECT_EQ(dialog->MouseDown(x, secondRow, 2), Result::Jump);
    EXPECT_EQ(dialog->GetJumpTarget(), 372400);
    // Below the entries nothing happens.
    EXPECT_EQ(dialog->MouseDown(x, secondRow + 16 * 5, 2), Result::Open);

    EXPECT_EQ(dialog->KeyDown(VK_DOWN), Result::Open);
    EXPECT_EQ(dialog->KeyDown(VK_DOWN), Result::Open);
    EXPECT_EQ(dialog->GetSelected(), 2);
    EXPECT_EQ(dialog->KeyDown(VK_RETURN), Result::Jump);
    EXPECT_EQ(dialog->GetJumpTarget(), 380000);
    EXPECT_EQ(dialog->KeyDown(VK_ESCAPE), Result::Closed);
}

TEST(DemoPlayerDialog, EmptyMarkerListJumpsNowhere)
{
    auto dialog = DemoPlayerDialog::MarkerList({{"past", 3}}, 10, 1000, 10);
    EXPECT_TRUE(dialog->GetEntries().empty());
    EXPECT_EQ(dialog->KeyDown(VK_DOWN), Result::Open);
    EXPECT_EQ(dialog->KeyDown(VK_RETURN), Result::Open);
}

TEST(DemoPlayerDialog, JumpToTimeAimsBeforeTheEnd)
{
    struct Case
    {
        const char* last;
        std::u16string typed;
        std::vector<int> keys;
        std::string text;
        int32_t target;
    };
    const Case cases[] = {
        // The last text is selected: typing replaces it.
        {"1:00", u"0:30", {}, "0:30", 10000 - 3100},
        {"", u"1:02:03", {}, "1:02:03", 10000 - 372400},
        // Enter keeps the last text.
        {"4", u"", {}, "4", 10000 - 500},
        // Backspace on the selected text clears it; then it edits the end.
        {"90", u"12", {VK_BACK}, "1", 10000 - 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        auto dialog = DemoPlayerDialog::JumpToTime(c.last, 10000, 10);
        EXPECT_EQ(dialog->GetTitle(), "Jump To Time");
        for (char16_t ch : c.typed)
            EXPECT_EQ(dialog->KeyChar(ch), Result::Open);
        for (int key : c.keys)
            EXPECT_EQ(dialog->KeyDown(key), Result::Open);
        EXPECT_EQ(dialog->GetText(), c.text);
        EXPECT_EQ(dialog->KeyDown(VK_RETURN), Result::Jump);
        EXPECT_EQ(dialog->GetJumpTarget(), c.target);
    }
}

TEST(DemoPlayerDialog, JumpToTimeButtons)
{
    auto dialog = DemoPlayerDialog::JumpToTime("0:30", 10000, 10);
    const Kesto::IntRect bounds = dialog->GetBounds();
    const int buttonY = bounds.mY + 18 + 40 + 10;
    EXPECT_EQ(dialog->MouseDown(bounds.mX + 5, bounds.mY + 5, 1), Result::Open);
    EXPECT_EQ(dialog->MouseDown(bounds.mX + 160, buttonY, 1), Result::Closed);
    EXPECT_EQ(dialog->MouseDown(bounds.mX + 60, buttonY, 1), Result::Jump);
    EXPECT_EQ(dialog->GetJumpTarget(), 10000 - 3100);
    // The text holds at most 500 characters.
    auto longText = DemoPlayerDialog::JumpToTime("", 10000, 10);
    for (int i = 0; i < 600; ++i)
        longText->KeyChar(u'1');
    EXPECT_EQ(longText->GetText().size(), DemoPlayerDialog::kMaxTextLength);
}

} // namespace

namespace {

// More markers than the list shows: it scrolls so the selected one is always in view, and a
// click picks the entry drawn where it lands.
TEST(DemoPlayerDialog, MarkerListScrollsToTheSelectedEntry)
{
    std::vector<Kesto::DemoMarker> markers;
    for (int i = 0; i < 60; ++i)
        markers.push_back({std::string("m").append(std::to_string(i)), 1000 + i});
    auto dialog = DemoPlayerDialog::MarkerList(markers, 0, 5000, 10);
    const int rows = dialog->VisibleRows();
    ASSERT_GT(rows, 1);
    ASSERT_LT(rows, 60);

    for (int i = 0; i < 59; ++i) {
        dialog->KeyDown(VK_DOWN);
        const int selected = dialog->GetSelected();
        EXPECT_EQ(selected, i + 1);
        EXPECT_GE(selected, dialog->GetFirstVisible());
        EXPECT_LT(selected, dialog->GetFirstVisible() + rows);
    }
    EXPECT_EQ(dialog->GetFirstVisible(), 60 - rows);
    // Past the last entry nothing moves.
    dialog->KeyDown(VK_DOWN);
    EXPECT_EQ(dialog->GetSelected(), 59);

    // A double click on the top row picks the first entry in view, not the list's first.
    const Kesto::IntRect bounds = dialog->GetBounds();
    const int topRow = bounds.mY + 18 + 10 + 5;
    EXPECT_EQ(dialog->MouseDown(bounds.mX + 50, topRow, 2), Result::Jump);
    EXPECT_EQ(dialog->GetJumpTarget(), 1000 + 60 - rows);

    // Back up to the top: the view follows.
    for (int i = 0; i < 60; ++i)
        dialog->KeyDown(VK_UP);
    EXPECT_EQ(dialog->GetSelected(), 0);
    EXPECT_EQ(dialog->GetFirstVisible(), 0);
}

} // namespace
