#include "game/board/ClientFlow.h"

#include "game/shell/GameClock.h"

#include <cstring>

void ClientFlow::Load(XmlNode level)
{
    XmlNode queue = level ? level.child("events_queue") : XmlNode();
    if (!queue)
        return;
    if (mMode == kSurvival) {
        for (XmlNode stage : queue.child("stages").children("stage")) {
            int points = 0;
            XmlGetAttrIntSigned(stage, "points", points);
            mStagePoints.push_back(points);
        }
        mCurrentStage = 0;
        // Every survival queue holds one pending arrival once the stages exist.
        if (!mStagePoints.empty())
            mQueueSize = {1, 1};
        mPreviousTarget = 0;
        mCurrentTarget = mStagePoints.empty() ? 0 : mStagePoints.front();
        return;
    }
    for (XmlNode point : queue.children("time_point")) {
        const char* type = point.attribute("type").value();
        if (std::strcmp(type, "client") == 0)
            ++mQueueSize[0];
        else if (std::strcmp(type, "family") == 0)
            ++mQueueSize[1];
    }
}

void ClientFlow::AdvanceClock()
{
    if (GameClock::IsEventAllowed(kTutorialKeyAllInput))
        mClock += frameTime;
}

bool ClientFlow::IsQueueDone(int queue) const
{
    return mCursor[size_t(queue)] >= mQueueSize[size_t(queue)];
}

bool ClientFlow::AllQueuesDone() const
{
    return IsQueueDone(0) && IsQueueDone(1);
}

ClientEvent* ClientFlow::PeekDueEvent(int queue)
{
    // No arrival is ever due here: the customers who would take it do not exist yet.
    return nullptr;
}

void ClientFlow::PopEvent(int queue)
{
    if (mMode == kCareer && !IsQueueDone(queue)) {
        ++mCursor[size_t(queue)];
        ++mSpawned[size_t(queue)];
    }
}

void ClientFlow::DrawRandomEvent(int count, const std::function<void(int queue)>& action)
{
    // Without stage weights neither queue wins the draw, and queue 1 is taken.
    int drawn = 1;
    if (action)
        action(drawn);
    for (int queue = 0; queue < 2 && count > 1; ++queue) {
        if (queue == drawn)
            continue;
        if (action)
            action(queue);
        --count;
    }
}

void ClientFlow::NextTarget()
{
    if (mStagePoints.empty() || mCurrentStage + 1 >= mStagePoints.size()) {
        // Past the last stage the targets go on in equal steps.
        const int old = mPreviousTarget;
        mPreviousTarget = mCurrentTarget;
        mCurrentTarget = 2 * mCurrentTarget - old;
        return;
    }
    ++mCurrentStage;
    mPreviousTarget = mCurrentTarget;
    mCurrentTarget = mStagePoints[mCurrentStage];
}

float ClientFlow::GetSpawnedFraction() const
{
    int total = 0;
    int spawned = 0;
    for (size_t queue = 0; queue < 2; ++queue) {
        if (mQueueSize[queue] > 0) {
            total += mQueueSize[queue];
            spawned += mSpawned[queue];
        }
    }
    return total == 0 ? 0.0f : float(spawned) / float(total);
}

void ClientFlow::Rewind()
{
    mClock = 0.0f;
    mCursor = {};
    mSpawned = {};
    mCurrentStage = 0;
}

void ClientFlow::Clear()
{
    mQueueSize = {};
    mStagePoints.clear();
    Rewind();
}
