#pragma once

// The customer flow of a level: when customers arrive and what they order. A career level holds
// two queues of timed arrivals ("client" standing customers, "family" seated groups) read from
// the level's "events_queue"; a survival level generates one pending arrival per queue from the
// current stage's templates and moves through the stages' money targets.
//
// This is the flow's reduced form: it reads how many arrivals each queue holds and the survival
// stage targets, but it never finds an arrival due. A career level with a schedule therefore
// stays open, one without is over at once, and survival levels never run out of arrivals.

#include "game/shell/XmlHelpers.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

// One scheduled arrival, shared by the flow and the customers it is handed to.
struct ClientEvent
{
    float time = 0.0f;
    std::string type;
    std::array<std::string, 4> persons;
    std::vector<std::string> orders;
    bool vip = false;
};

class ClientFlow
{
public:
    static constexpr int kCareer = 1;
    static constexpr int kSurvival = 2;

    // 1 career, 2 survival; set before Load.
    void SetMode(int mode) { mMode = mode; }
    int GetMode() const { return mMode; }
    // Reads the level element's "events_queue" for the current mode.
    void Load(XmlNode level);

    // One board frame: the flow clock moves by the frame step unless the tutorial holds all
    // input.
    void AdvanceClock();
    bool IsQueueDone(int queue) const;
    bool AllQueuesDone() const;
    // The arrival at the queue's cursor when it is due, else null.
    ClientEvent* PeekDueEvent(int queue);
    // The queue's arrival was placed: the queue moves on.
    void PopEvent(int queue);
    // Draws one queue by the stage's weights and applies the action to it (PopEvent without
    // one); while count > 1 the other queues get the action too.
    void DrawRandomEvent(int count, const std::function<void(int queue)>& action);

    // Survival: the money target of the current stage, and the step to the next one.
    int GetTarget() const { return mCurrentTarget; }
    void NextTarget();
    // Career: the share of the scheduled arrivals handed out so far.
    float GetSpawnedFraction() const;

    // The schedule starts over (level reset).
    void Rewind();
    // Everything the level loaded is dropped.
    void Clear();

    float GetClock() const { return mClock; }
    // Arrivals each queue holds (career: read from the schedule).
    int GetQueueSize(int queue) const { return mQueueSize[size_t(queue)]; }

private:
    int mMode = kCareer;
    std::array<int, 2> mQueueSize{};
    std::array<int, 2> mCursor{};
    std::array<int, 2> mSpawned{};
    float mClock = 0.0f;
    std::vector<int> mStagePoints;
    size_t mCurrentStage = 0;
    int mPreviousTarget = 0;
    int mCurrentTarget = 0;
};
