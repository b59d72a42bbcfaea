#pragma once

// An item that walks: it stands on a point of its walk graph, keeps a queue of clicked target
// items, walks to the head of the queue along a route its RouteMover finds, turns to one of
// eight facings while it walks and, standing on the target's point, makes the target and itself
// interact: the target's test, then its own; only when both agree the target acts, then the
// walker. One refused interaction (or a target without a route) empties the whole queue.
//
// The walker's speed comes from its character definition; the board keeps its route mover.

#include "game/floor/KtItem.h"
#include "game/floor/WalkGraph.h"

#include <string>
#include <vector>

struct CharacterDef;
class KtPickItem;
class RouteMover;

class KtMoveItem : public KtItem
{
public:
    // The countdown id a walker gives itself when it stands on its target's point.
    static constexpr int kArrivedTimer = 3;
    // Half the width of a walker's z-line.
    static constexpr int kZLineHalfWidth = 20;

    // On: the board's route mover of the name, the start point, facing "b", nothing queued.
    // Off: queue, countdown, target and mover forgotten.
    void SetActive(bool on) override;
    bool IsMovable() const override { return true; }
    bool IsMoving() const override { return mMoving; }
    // Walking, or the countdown runs.
    bool IsBusy() const override;
    // Also "start_point", which is the start point and the current point.
    void LoadFromXml(XmlNode object) override;
    // Walking, arrival and interaction, held items, trail.
    void Update() override;

    // The character definition of the item's name (a default speed with one "WARNING: " when
    // there is none).
    virtual const CharacterDef* BindCharacter();
    // Keeps the head of the queue; the others lose their check marks and click counts.
    virtual void DropQueuedTargets();
    // Appends the item and shows a check mark on it; nothing for null.
    virtual void QueueTarget(KtPickItem* item);
    // Returns the previous target, whose click count is reset.
    virtual KtPickItem* SetCurrentTarget(KtPickItem* item);
    // Stands on the point when the route mover knows it.
    virtual void JumpToPoint(const std::string& point);
    // Every frame; shows what the walker carries (nothing here).
    virtual void ShowHeldItems();
    // Pixels per second.
    virtual float GetSpeed();

    // Hides every queued item's check mark and empties the queue.
    void ClearQueue();
    // The walk in progress ends where the item stands.
    void StopMoving() { mMoving = false; }
    // A route from the current point to that point; false when the item is disabled, already
    // there, or no route exists.
    bool WalkTo(const std::string& point, float speed);
    // The motion trail: while on, every part leaves a ghost every interval seconds; the ghosts
    // fade by fadeRate per second.
    void SetTrail(bool on, float fadeRate, float interval);

    const std::string& GetCurrentPoint() const { return mCurrentPoint; }
    const std::string& GetStartPoint() const { return mStartPoint; }
    const std::string& GetFacing() const { return mFacing; }
    const CharacterDef* GetCharacterDef() const { return mCharacter; }
    RouteMover* GetRouteMover() const { return mMover; }
    const std::vector<KtPickItem*>& GetQueue() const { return mQueue; }
    KtPickItem* GetCurrentTarget() const { return mCurrentTarget; }
    bool IsTrailOn() const { return mTrailOn; }
    float GetTrailInterval() const { return mTrailInterval; }
    float GetTrailFadeRate() const { return mTrailFadeRate; }

protected:
    // The item stands at the position: every part's z-line lies on it.
    void PlaceAt(WalkPosition position);
    // The facing of a move vector on the item and its parts.
    void TurnTo(float dx, float dy);

    std::string mCurrentPoint;
    std::string mStartPoint;
    std::string mFacing;
    bool mMoving = false;
    const CharacterDef* mCharacter = nullptr;
    RouteMover* mMover = nullptr;
    bool mTrailOn = false;
    float mTrailInterval = 0.0f;
    float mTrailFadeRate = 0.0f;
    float mTrailTimer = 0.0f;
    std::vector<KtPickItem*> mQueue;
    KtPickItem* mCurrentTarget = nullptr;
    // The missing definition was reported once.
    bool mWarnedNoCharacter = false;
};
