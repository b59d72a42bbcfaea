#pragma once
// Watches, update after update, that the tutorial hints on the screen are exactly those the
// current step of the running lesson shows. It keeps its own copy of the lessons' steps (which
// hints each step shows and hides, the first day's fifty steps with the rush's break-offs, and
// the bonus lessons) and follows the steps the game reports in its trace ("tutorial rule 33",
// "tutorial rule 38 (alt)", "tutorial start bonus 0", "tutorial skip"). A hint counts as shown
// from the update its step applies until the update the step that hides it applies (its
// fade-out is the hint going); one still up after its step ended, or missing while its step
// runs, is a finding.

#include <set>
#include <string>
#include <vector>

namespace PlayTest {

class PlayHarness;

class HintSteps
{
public:
    explicit HintSteps(PlayHarness& play);

    // Follows the trace from its first line, then looks at the screen now (call once per
    // update, after the update).
    void Check();
    // "after rule 46: shown tutorial21a tutorial22, the step shows tutorial22", once each.
    const std::vector<std::string>& Findings() const { return mFindings; }
    // The steps seen so far ("rule 33", "rule 38 (alt)"), to show that the check followed them.
    int StepsSeen() const { return mSteps; }

private:
    void Follow(const std::string& event);

    PlayHarness& mPlay;
    size_t mTraceRead = 0;
    // The lesson that runs: -1 none, 0 the first day's, 1 + kind a bonus lesson.
    int mLesson = -1;
    std::string mLastStep;
    std::set<std::string> mExpected;
    std::set<std::string> mReported;
    std::vector<std::string> mFindings;
    int mSteps = 0;
};

} // namespace PlayTest
