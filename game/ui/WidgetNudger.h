#pragma once

// The developer's widget nudger: moves one widget of the HUD with the arrow keys (step 1, 10 with
// Ctrl, 100 with Shift, 1000 with both) and flips its visible flag with Space, so a layout can be
// tuned on the running game. Its target is the HUD's achievement icon with the current 1-based
// index, looked up again on every update; the number-pad plus and minus keys change the index.
// While active, the window title names the target and its position. Nothing in the game turns it
// on.

#include <functional>
#include <string>

class KtCandyWidget;

class WidgetNudger
{
public:
    // The HUD's achievement icon with this 1-based index; null when out of range.
    using TargetFinder = std::function<KtCandyWidget*(int index)>;

    static WidgetNudger& Instance();

    void SetTargetFinder(TargetFinder finder) { mFinder = std::move(finder); }
    void SetActive(bool active) { mActive = active; }
    bool IsActive() const { return mActive; }
    int GetIndex() const { return mIndex; }
    KtCandyWidget* GetTarget() const { return mTarget; }

    // Number-pad plus (+1) and minus (-1) while active: the index moves and the target follows.
    void StepIndex(int step);
    // Space and the arrows while active with a target.
    void OnKey(int virtualKey, bool ctrlHeld, bool shiftHeld);
    // The target follows the index; while active, returns the window title to show, else "".
    std::string Update();

private:
    TargetFinder mFinder;
    bool mActive = false;
    int mIndex = 1;
    KtCandyWidget* mTarget = nullptr;
};
