/*
 * Holds the state of the demo player's marker list and time entry, and turns keys and clicks into
 * a result. A factory builds the dialog for one kind, and the input methods then answer Open until
 * the user cancels or accepts. Accepting stores the jump target before Jump is returned, so the
 * caller must read it before it destroys the dialog. Drawing and hit testing take their rectangles
 * from the same functions, which keeps what is seen and what is clicked in step.
 */
#include "engine/app/DemoPlayerDialog.h"

#include "engine/core/ColorRgba.h"
#include "engine/fonts/Font.h"
#include "engine/graphics/Graphics.h"
#include "platform/window/WindowMessages.h"

#include <algorithm>
#include <cstdio>

namespace Kesto {

namespace {

constexpr int kLeft = 15;
constexpr int kTop = 15;
constexpr int kWidth = 300;
constexpr int kTitleHeight = 18;

std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

} // namespace

// The update step is raised to at least 1, since a step of 0 would make every marker's time read
// zero.
DemoPlayerDialog::DemoPlayerDialog(Kind kind, int32_t recordedUpdates, int32_t updateStep)
    : mKind(kind), mRecordedUpdates(recordedUpdates), mUpdateStep(std::max(1, updateStep))
{}

std::unique_ptr<DemoPlayerDialog> DemoPlayerDialog::MarkerList(const std::vector<DemoMarker>& markers,
                                                               int32_t updateCounter, int32_t recordedUpdates,
                                                               int32_t updateStep)
{
    std::unique_ptr<DemoPlayerDialog> dialog(
        new DemoPlayerDialog(Kind::MarkerList, recordedUpdates, updateStep));
    dialog->mTitle = "Marker List";
    for (const DemoMarker& marker : markers) {
        // Playback only runs forward, so a marker at or before the current update cannot be jumped
        // to and is left out.
        if (marker.update <= updateCounter)
            continue;
        // The label shows the time left from the marker to the end of the recording, in
        // milliseconds and in 64 bits because the product can exceed 32. With 372500 updates left
        // at a step of 10, t is 3725000: 1 hour, 62 % 60 = 2 minutes and 3725 - 62 * 60 = 5
        // seconds, shown as (01:02:05).
        const int64_t t = int64_t(recordedUpdates - marker.update) * dialog->mUpdateStep;
        char time[48];
        std::snprintf(time, sizeof time, " (%02d:%02d:%02d)", int(t / 3600000), int((t / 60000) % 60),
                      int(t / 1000 - (t / 60000) * 60));
        dialog->mEntries.push_back({marker.name + time, marker.update});
    }
    return dialog;
}

std::unique_ptr<DemoPlayerDialog> DemoPlayerDialog::JumpToTime(const std::string& lastText,
                                                               int32_t recordedUpdates, int32_t updateStep)
{
    std::unique_ptr<DemoPlayerDialog> dialog(
        new DemoPlayerDialog(Kind::JumpToTime, recordedUpdates, updateStep));
    dialog->mTitle = "Jump To Time";
    // Cut to the limit KeyChar keeps, so remembered text is never longer than typed text could be.
    dialog->mText = lastText.substr(0, kMaxTextLength);
    return dialog;
}

DemoPlayerDialog::Result DemoPlayerDialog::Pick(int index)
{
    // With an empty list the selection is 0 and still out of range, so Return leaves the dialog
    // open.
    if (index < 0 || index >= int(mEntries.size()))
        return Result::Open;
    mJumpTarget = mEntries[size_t(index)].update;
    return Result::Jump;
}

DemoPlayerDialog::Result DemoPlayerDialog::Accept()
{
    if (mKind == Kind::MarkerList)
        return Pick(mSelected);
    mJumpTarget = DemoJumpTargetForTime(mText, mRecordedUpdates, mUpdateStep);
    return Result::Jump;
}

DemoPlayerDialog::Result DemoPlayerDialog::KeyDown(int key)
{
    switch (key) {
    case Platform::VK_ESCAPE:
        return Result::Closed;
    case Platform::VK_RETURN:
        return Accept();
    case Platform::VK_UP:
        Select(mSelected - 1);
        return Result::Open;
    case Platform::VK_DOWN:
        Select(mSelected + 1);
        return Result::Open;
    case Platform::VK_BACK:
        if (mKind == Kind::JumpToTime) {
            // Selected text is deleted as a whole, otherwise just the last character goes.
            if (mTextSelected)
                mText.clear();
            else if (!mText.empty())
                mText.pop_back();
            mTextSelected = false;
        }
        return Result::Open;
    default:
        return Result::Open;
    }
}

DemoPlayerDialog::Result DemoPlayerDialog::KeyChar(char16_t ch)
{
    // Control characters come as key-downs too.
    if (mKind != Kind::JumpToTime || ch < 0x20 || ch > 0xFF)
        return Result::Open;
    // The first character typed over selected text replaces it. Clearing comes before the length
    // check, so this works with a full field too.
    if (mTextSelected)
        mText.clear();
    mTextSelected = false;
    if (mText.size() < kMaxTextLength)
        mText += char(ch);
    return Result::Open;
}

DemoPlayerDialog::Result DemoPlayerDialog::MouseDown(int x, int y, int clickCount)
{
    if (mKind == Kind::JumpToTime) {
        if (OkRect().Contains(x, y))
            return Accept();
        if (CancelRect().Contains(x, y))
            return Result::Closed;
        return Result::Open;
    }
    const IntRect list = ListRect();
    if (!list.Contains(x, y))
        return Result::Open;
    // Clicks count from the first visible row: with rows 14 high and mFirstVisible at 5, a click
    // 30 below the list's top is row 5 + 2 = 7.
    const int row = mFirstVisible + (y - list.mY) / RowHeight();
    // The strip below the last whole row shows no entry, so a click there must not select the
    // hidden one.
    if (row >= int(mEntries.size()) || row >= mFirstVisible + VisibleRows())
        return Result::Open;
    Select(row);
    return clickCount >= 2 ? Pick(row) : Result::Open;
}

int DemoPlayerDialog::VisibleRows() const
{
    // At least one row, even for a font taller than the list, so that the scrolling in Select
    // keeps the selected row in view.
    return std::max(1, ListRect().mHeight / RowHeight());
}

void DemoPlayerDialog::Select(int index)
{
    // The inner max keeps the upper bound at 0 for an empty list; std::clamp requires that it is
    // not below the lower one.
    mSelected = std::clamp(index, 0, std::max(int(mEntries.size()) - 1, 0));
    // Scrolls no further than needed: with 20 rows visible from 0, selecting row 20 moves the
    // first visible row to 1.
    if (mSelected < mFirstVisible)
        mFirstVisible = mSelected;
    else if (mSelected >= mFirstVisible + VisibleRows())
        mFirstVisible = mSelected - VisibleRows() + 1;
}

IntRect DemoPlayerDialog::GetBounds() const
{
    return IntRect(kLeft, kTop, kWidth, mKind == Kind::MarkerList ? 325 : 90);
}

IntRect DemoPlayerDialog::ListRect() const
{
    const IntRect bounds = GetBounds();
    // For the marker list this gives x 25, y 43, width 280 and height 287: a margin of 10 on each
    // side below the title.
    return IntRect(bounds.mX + 10, bounds.mY + kTitleHeight + 10, bounds.mWidth - 20,
                   bounds.mHeight - kTitleHeight - 20);
}

IntRect DemoPlayerDialog::OkRect() const
{
    const IntRect bounds = GetBounds();
    return IntRect(bounds.mX + 45, bounds.mY + kTitleHeight + 40, 90, 24);
}

IntRect DemoPlayerDialog::CancelRect() const
{
    const IntRect bounds = GetBounds();
    return IntRect(bounds.mX + 150, bounds.mY + kTitleHeight + 40, 90, 24);
}

void DemoPlayerDialog::Draw(Graphics& g, Font* font) const
{
    const IntRect bounds = GetBounds();
    const ColorRgba face(212, 208, 200, 255);
    const ColorRgba title(10, 36, 106, 255);
    const ColorRgba white(255, 255, 255, 255);
    const ColorRgba black(0, 0, 0, 255);
    g.SetFont(font);
    g.SetColor(face);
    g.FillRect(bounds);
    g.SetColor(black);
    g.DrawRect(bounds);
    g.SetColor(title);
    g.FillRect(bounds.mX + 1, bounds.mY + 1, bounds.mWidth - 2, kTitleHeight - 2);
    // The ascent is added to each text's y, so the offsets here measure from the top of the
    // letters. Without a font it counts as 0.
    const int ascent = font ? font->GetAscent() : 0;
    g.SetColor(white);
    g.DrawString(Widen(mTitle), bounds.mX + 5, bounds.mY + 2 + ascent);
    if (mKind == Kind::MarkerList) {
        const IntRect list = ListRect();
        g.SetColor(white);
        g.FillRect(list);
        g.SetColor(black);
        g.DrawRect(list);
        for (size_t i = size_t(mFirstVisible); i < mEntries.size(); ++i) {
            const int y = list.mY + (int(i) - mFirstVisible) * RowHeight();
            // A row that would not fit whole is not drawn, matching the count in VisibleRows.
            if (y + RowHeight() > list.mY + list.mHeight)
                break;
            if (int(i) == mSelected) {
                g.SetColor(title);
                g.FillRect(list.mX + 1, y, list.mWidth - 2, RowHeight());
                g.SetColor(white);
            } else {
                g.SetColor(black);
            }
            g.DrawString(Widen(mEntries[i].text), list.mX + 3, y + 1 + ascent);
        }
        return;
    }
    const IntRect edit(bounds.mX + 10, bounds.mY + kTitleHeight + 8, bounds.mWidth - 20, 22);
    g.SetColor(white);
    g.FillRect(edit);
    g.SetColor(black);
    g.DrawRect(edit);
    g.DrawString(Widen(mText), edit.mX + 3, edit.mY + 3 + ascent);
    for (const auto& [rect, label] : {std::pair{OkRect(), u"Ok"}, std::pair{CancelRect(), u"Cancel"}}) {
        g.SetColor(black);
        g.DrawRect(rect);
        g.DrawString(label, rect.mX + 8, rect.mY + 4 + ascent);
    }
}

} // namespace Kesto
