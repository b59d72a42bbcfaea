// The main loop and its frame pacer. Game logic advances in fixed steps of the frame time;
// the pacer runs as many steps as real time (or the display's refresh) asks for, draws once
// it has caught up, and sleeps for the rest of the frame.
#include "engine/app/KestoAppBase.h"
#include "engine/diag/NamedTimerLog.h"
#include "engine/diag/NestingDepth.h"
#include "platform/crash/CrashSignals.h"

#include <algorithm>
#include <cmath>

namespace Kesto {
namespace {

// The phases of one main-loop step.
constexpr int32_t kPhaseMessages = 0;
constexpr int32_t kPhaseDecide = 1;
constexpr int32_t kPhaseFinishUpdate = 2;
constexpr int32_t kPhaseDone = 3;

// The most real time the updates may fall behind by: a stall becomes at most this much
// catch-up (20 updates at 10 ms).
constexpr double kMaxBacklogMs = 200;

} // namespace

void KestoAppBase::MainLoop()
{
    while (!mShutdown.load()) {
        mShutdownStarted.store(false);
        StepUntilUpdated();
    }
}

bool KestoAppBase::StepUntilUpdated()
{
    bool updated = false;
    do {
        if (!ProcessStep(&updated))
            return false;
    } while (!updated);
    return true;
}

bool KestoAppBase::ProcessStep(bool* updated)
{
    if (updated)
        *updated = false;
    if (mShutdownStarted.load())
        return false;
    if (mStepPhase == kPhaseDone)
        mStepPhase = kPhaseMessages;
    ++mUpdateDepth;

    if (mStepPhase == kPhaseMessages) {
        if (mMainWindow)
            mMainWindow->PumpMessages(mShutdown);
        ShowAskedBoxes();
        DemoPlayCommands();
        if (!ProcessDeferredMessage(true))
            mStepPhase = kPhaseDecide;
        --mUpdateDepth;
        return true;
    }

    int32_t updatesBefore = mUpdateCount;
    PaceFrame(true);
    if (updated)
        *updated = mUpdateCount != updatesBefore;
    --mUpdateDepth;
    return true;
}

bool KestoAppBase::PaceFrame(bool allowSleep)
{
    if (mShutdownRequested.load())
        Shutdown();

    const bool vsync = mVSyncUpdates && !mLastDrawDrewNothing && !mVSyncUnusable &&
                       (!mPhysicallyWindowed || (mWaitForVSync && !mVSyncWaitSuppressed));
    double framePeriod;
    double updatesPerFrame;
    if (mVSyncUpdates) {
        framePeriod = 1000.0 / mRefreshRate / mSpeedMultiplier;
        updatesPerFrame = static_cast<float>(1000.0 / (mFrameTime * mRefreshRate));
    } else {
        framePeriod = mFrameTime / mSpeedMultiplier;
        updatesPerFrame = 1.0;
    }

    if (mDemo->playing && !PaceDemoPlayback()) {
        // A jump or fast-forward ran its updates, or the player is paused: the step is over.
        mStepPhase = kPhaseDone;
        ProcessDeferredDeletes();
        return true;
    }

    if (!mPaused && mSpeedMultiplier > 0) {
        Platform::Clock& clock = *mServices.clock;
        const uint32_t t = clock.NowMs();
        uint32_t slept = 0;
        if (!vsync)
            AccumulateUpdateTime();

        bool draw = false;
        if (mStepPhase == kPhaseDecide) {
            ++mUpdatesSinceDraw;
            // At normal speed at most 10 updates in a row go by without a draw.
            if (mUpdatesSinceDraw >= static_cast<int32_t>(std::ceil(mSpeedMultiplier * 10)) &&
                mLoadingCompleted) {
                draw = true;
            } else {
                bool updateNow = vsync && !mUpdatePendingDraw;
                if (!updateNow) {
                    double threshold =
                        vsync ? static_cast<double>(static_cast<int32_t>(framePeriod * 0.75)) : framePeriod;
                    draw = mUpdateAccumulator < threshold;
                }
                if (!draw) {
                    // One second of game time done in 800 ms or less of real time, three
                    // times in a row: the updates outrun the display and vsync pacing goes.
                    if (mSpeedMultiplier == 1.0) {
                        int32_t n = (mFrameTime + 999) / mFrameTime;
                        if (++mVSyncCheckCount >= n) {
                            if (t - mVSyncLastCheckTime > 800) {
                                mVSyncStrikes = 0;
                            } else if (++mVSyncStrikes >= 3) {
                                mVSyncUnusable = true;
                            }
                            mVSyncLastCheckTime = t;
                            mVSyncCheckCount = 0;
                        }
                    }
                    DemoPlayCommands();
                    bool held = false;
                    if (DoUpdateFrames()) {
                        mStepPhase = kPhaseFinishUpdate;
                    } else if (mDemo->playing) {
                        // Held by the recording (loading, or the end of the stream): the step
                        // ends so the messages are read again.
                        mStepPhase = kPhaseDone;
                        held = true;
                    }
                    mUpdatePendingDraw = true;
                    if (held) {
                        // A held playback waits a frame as the game does, instead of asking
                        // again at once for ever.
                        if (!allowSleep)
                            return false;
                        clock.SleepMs(static_cast<uint32_t>(std::max(framePeriod, 1.0)));
                        slept = static_cast<uint32_t>(std::max(framePeriod, 1.0));
                    }
                }
            }
        } else if (mStepPhase == kPhaseFinishUpdate) {
            mStepPhase = kPhaseDone;
            mFractionalAccumulator += updatesPerFrame - 1;
            ProcessDeferredDeletes();
            while (mFractionalAccumulator >= 1) {
                ++mUpdatesSinceDraw;
                if (!DoUpdateFrames())
                    break;
                ProcessDeferredDeletes();
                mFractionalAccumulator -= 1;
            }
            UpdateFraction(static_cast<float>(updatesPerFrame));
            ProcessDeferredDeletes();
            mUpdateAccumulator -= framePeriod;
            if (vsync) {
                mUpdateAccumulator -= static_cast<double>(0.2f);
                if (mUpdateAccumulator <= 0)
                    mUpdateAccumulator = 0;
            }
            if (mCatchUpSuppression > 0)
                mUpdateAccumulator = 0;
        } else {
            draw = true;
        }

        if (draw) {
            mStepPhase = kPhaseDone;
            mUpdatesSinceDraw = 0;
            if (mUpdatePendingDraw) {
                DrawDirtyStuff();
            } else {
                // The wait runs to the millisecond at which the next update is due. A part of a
                // millisecond left (a refresh-paced frame period is not a whole number) is
                // waited as a whole one: the clock counts whole milliseconds, so stepping again
                // before it moved would only find the same time.
                int32_t ms = static_cast<int32_t>(std::ceil(framePeriod - mUpdateAccumulator));
                if (ms > 0) {
                    if (!allowSleep)
                        return false;
                    ++mSleepCount;
                    // Input that comes during the wait ends it: the next step takes it.
                    if (mMainWindow) {
                        const uint32_t before = clock.NowMs();
                        mMainWindow->WaitForMessages(clock, static_cast<uint32_t>(ms));
                        slept = std::min(clock.NowMs() - before, static_cast<uint32_t>(ms));
                    } else {
                        clock.SleepMs(static_cast<uint32_t>(ms));
                        slept = static_cast<uint32_t>(ms);
                    }
                }
            }
        }

        // While the loading thread works, give it twice the time this call worked.
        if (mYieldMode.load()) {
            int64_t worked = static_cast<int32_t>(clock.NowMs() - slept - t);
            int64_t wait = std::min<int64_t>(worked * 2 - slept, 250);
            if (wait >= 0) {
                if (!allowSleep)
                    return false;
                clock.SleepMs(static_cast<uint32_t>(wait));
            }
        }
    }

    ProcessDeferredDeletes();
    return true;
}

void KestoAppBase::AccumulateUpdateTime()
{
    uint32_t now = mServices.clock->NowMs();
    if (mLastAccumulateTime == 0) {
        mLastAccumulateTime = now;
        return;
    }
    int32_t elapsed = static_cast<int32_t>(now - mLastAccumulateTime);
    mUpdateAccumulator = std::min(mUpdateAccumulator + elapsed, kMaxBacklogMs);
    mLastAccumulateTime = now;
    if (mCatchUpSuppression > 0)
        mCatchUpSuppression = std::max(mCatchUpSuppression - elapsed, 0);
}

void KestoAppBase::ClearUpdateBacklog(bool suppressCatchUp)
{
    mUpdateAccumulator = 0;
    mLastAccumulateTime = mServices.clock->NowMs();
    if (suppressCatchUp)
        mCatchUpSuppression = 1000;
}

bool KestoAppBase::DoUpdateFrames()
{
    NamedTimerScope scope("KestoAppBase::DoUpdateFrames");
    if (mScreenSaverIdle)
        return false;
    // The first update after the loading thread finished hands its results to the game. A
    // recording marks that update before the game's hook runs, so the answers the hook asks
    // for come after the mark; playback takes it up only at the recorded update.
    if (mLoadingDone.load() && !mLoadingCompleted && (!mDemo->playing || mDemo->loadingDone)) {
        if (mDemo->recording)
            mDemo->stream.WriteBare(mUpdateCount, DemoCode::LoadingDone);
        mLoadingCompleted = true;
        mYieldMode.store(false);
        OnResourcesLoaded();
    }
    if (mDemo->playing && (mLoadingCompleted != mDemo->loadingDone || mDemo->loadHandOverDue ||
                           mUpdateCount == mDemo->stream.GetLastCommandUpdate()))
        return false;
    UpdateApp();
    return true;
}

void KestoAppBase::UpdateApp()
{
    ++mUpdateCount;
    if (mCrashRequested && mLoadingCompleted)
        Platform::RaiseAccessViolation();
    if (!mMinimized && mWidgetManager && mWidgetManager->UpdateFrame())
        ++mDirtyUpdateCount;
    if (mMusicInterface)
        mMusicInterface->Update();
    mImages->CleanSharedImages();
}

void KestoAppBase::UpdateFraction(float fraction)
{
    if (mVSyncUpdates && !mMinimized && mWidgetManager)
        mWidgetManager->UpdateFrameFractional(fraction);
}

bool KestoAppBase::DrawDirtyStuff()
{
    NamedTimerScope scope("KestoAppBase::DrawDirtyStuff");
    NestingDepthScope depth;
    Platform::Clock& clock = *mServices.clock;
    UpdateDebugOverlays();
    auto nothingPresented = [this] {
        mUpdatePendingDraw = false;
        mLastDrawDrewNothing = true;
        return false;
    };

    if (mDisplayLost) {
        Redraw(nullptr);
        return nothingPresented();
    }

    const uint32_t now = clock.NowMs();
    if (now - mLastIdleCheck > 1000) {
        mLastIdleCheck = now;
        WatchScreenSaverIdle(now);
    }
    if (mScreenSaverIdle)
        return nothingPresented();

    mDrawing = true;
    bool drew = mWidgetManager && mWidgetManager->DrawScreen();
    mDrawing = false;
    if (const std::vector<IntRect>* areas = mWidgetManager ? mWidgetManager->PaintedAreas() : nullptr) {
        // An area painted with nothing drawn in it was still cleared: it is shown too.
        mChangedSincePresent.insert(mChangedSincePresent.end(), areas->begin(), areas->end());
        drew = drew || !areas->empty();
        // Repaints that wait long for a present are shown by looking at the whole screen.
        if (mChangedSincePresent.size() > 64) {
            mChangedSincePresent.clear();
            mChangedUnknown = true;
        }
    } else if (drew) {
        mChangedUnknown = true;
    }

    // Present what was drawn, or at least once a second, or when the cursor changed.
    if (!drew && now - mLastPresentTime < 1000 && !mCursorChanged)
        return nothingPresented();
    // While loading, presents are spaced out; the drawn tree waits for a later step.
    if (static_cast<int32_t>(now - mNextPresentTime) < 0)
        return nothingPresented();

    ++mDrawCount;
    mLastDrawDrewNothing = false;
    mDrawTime += static_cast<int32_t>(clock.NowMs() - now);

    // A window cannot wait for the vertical blank, nor can a present that does not wait for
    // it: keep at most one present per refresh.
    if (mDisplay && ((mWaitForVSync && mPhysicallyWindowed && mVSyncWaitSuppressed) ||
                     !mDisplay->PresentWaitsForRefresh())) {
        uint32_t sinceLast = clock.NowMs() - mLastPresentTime;
        uint32_t frame = mDisplay->GetFrameTime();
        if (sinceLast < frame)
            clock.SleepMs(frame - sinceLast);
    }

    if (PaintDebugOverlays())
        mChangedUnknown = true;
    const uint32_t presentStart = clock.NowMs();
    mLastPresentTime = presentStart;
    // The display looks only at what was repainted since the last present, as long as nothing
    // else drew: a page turn that repaints most of the screen is then not compared first.
    const bool changedKnown = !mChangedUnknown;
    mChangedUnknown = false;
    std::vector<IntRect> changed;
    changed.swap(mChangedSincePresent);
    Redraw(nullptr, changedKnown ? &changed : nullptr);
    AccumulateUpdateTime();
    const uint32_t end = clock.NowMs();
    mScreenBlt = static_cast<int32_t>(end - presentStart);

    if (mLoadingStarted.load() && !mLoadingDone.load()) {
        mNextPresentTime += std::max<uint32_t>(end - now, 15) + 35;
        if (static_cast<int32_t>(end - mNextPresentTime) >= 0)
            mNextPresentTime = end;
    } else {
        mNextPresentTime = end;
    }

    mUpdatePendingDraw = false;
    mCursorChanged = false;
    return true;
}

void KestoAppBase::Redraw(const IntRect* rect, const std::vector<IntRect>* changed)
{
    NamedTimerScope scope("KestoAppBase::Redraw");
    if (mDrawing || mShutdown.load() || mScreenSaverIdle || !mDisplay) {
        // What changed was not shown: the next present looks at the whole screen.
        mChangedUnknown = true;
        return;
    }

    const bool shown = changed != nullptr && rect == nullptr ? mDisplay->RedrawChanged(*changed)
                                                             : mDisplay->Redraw(rect);
    if (shown) {
        // The mouse maps through where the picture is shown, which follows a resized window.
        IntRect shown;
        if (mWidgetManager && mDisplay->GetShownRect(&shown) && shown != mShownRect) {
            mShownRect = shown;
            mWidgetManager->SetScreenRects(mScreenRect, shown);
        }
        if (mDisplayLost) {
            mDisplayLost = false;
            mLastRecoveryAttempt = 0;
        }
        return;
    }

    mDisplay->ClearRenderTargetFailure();
    mDisplayLost = true;
    mChangedUnknown = true;
    const uint32_t now = mServices.clock->NowMs();
    bool shownMinimized = mMainWindow && mMainWindow->IsShownMinimized();
    // In a window an inactive program retries at most once a second; never while minimized.
    if ((mActive || (now - mLastRecoveryAttempt > 1000 && mPhysicallyWindowed)) && !shownMinimized &&
        !mMinimized) {
        mLastRecoveryAttempt = now;
        RecoverLostDisplay();
    }
}

void KestoAppBase::QueueWidgetDelete(Widget* widget)
{
    mDeferredDeletes.emplace_back(mUpdateDepth, widget);
}

void KestoAppBase::ProcessDeferredDeletes()
{
    NestingDepthScope depth;
    // A widget queued inside a nested step waits until the nesting is back at its depth.
    // Deleting one may queue more; the list keeps its place across that.
    for (auto entry = mDeferredDeletes.begin(); entry != mDeferredDeletes.end();) {
        if (entry->first < mUpdateDepth) {
            ++entry;
            continue;
        }
        Widget* widget = entry->second;
        entry = mDeferredDeletes.erase(entry);
        if (mWidgetManager)
            mWidgetManager->DeleteWidget(widget);
    }
}

} // namespace Kesto
