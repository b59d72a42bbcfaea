/*
 * Keys act on a cached target pointer, which StepIndex and Update refresh by asking the finder for
 * the current index. Update does this lookup even while inactive. OnKey uses the pointer from the
 * last lookup as it is, so an Update has to run between a change of the widgets and the next key.
 */
#include "game/ui/WidgetNudger.h"

#include "game/ui/KtCandyWidget.h"

#include <cstdio>

namespace {

constexpr int kVkSpace = 0x20;
constexpr int kVkLeft = 0x25;
constexpr int kVkUp = 0x26;
constexpr int kVkRight = 0x27;
constexpr int kVkDown = 0x28;

} // namespace

WidgetNudger& WidgetNudger::Instance()
{
    static WidgetNudger nudger;
    return nudger;
}

void WidgetNudger::StepIndex(int step)
{
    if (!mActive)
        return;
    // The index is not clamped: stepping by -1 from 1 gives 0, and where the finder returns null,
    // OnKey does nothing until a later lookup finds a widget.
    mIndex += step;
    mTarget = mFinder ? mFinder(mIndex) : nullptr;
}

void WidgetNudger::OnKey(int virtualKey, bool ctrlHeld, bool shiftHeld)
{
    if (!mActive || !mTarget)
        return;
    int step = ctrlHeld ? 10 : 1;
    if (shiftHeld)
        step *= 100;
    switch (virtualKey) {
    case kVkSpace:
        // The flag alone: the widget is not told and nothing is marked dirty.
        mTarget->mVisible = !mTarget->mVisible;
        break;
    case kVkLeft:
        mTarget->Move(mTarget->mX - step, mTarget->mY);
        break;
    case kVkRight:
        mTarget->Move(mTarget->mX + step, mTarget->mY);
        break;
    case kVkUp:
        mTarget->Move(mTarget->mX, mTarget->mY - step);
        break;
    case kVkDown:
        mTarget->Move(mTarget->mX, mTarget->mY + step);
        break;
    default:
        break;
    }
}

std::string WidgetNudger::Update()
{
    mTarget = mFinder ? mFinder(mIndex) : nullptr;
    if (!mActive)
        return {};
    char title[512];
    if (mTarget) {
        std::snprintf(title, sizeof title, "%d. %s (%d,%d) KEYS: num-plus, num-minus, space, arrows", mIndex,
                      mTarget->GetName().c_str(), mTarget->mX, mTarget->mY);
    } else {
        std::snprintf(title, sizeof title, "%d", mIndex);
    }
    return title;
}
