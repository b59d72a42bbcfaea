/*
 * Walks a character between named points and works through a queue of items to visit. WalkTo asks
 * the route mover for a path; Update then advances it, turns and places the parts and marks the
 * drawing order dirty. At the head item both sides are first asked and then act, and a refusal or
 * a missing route drops the whole queue. mCurrentPoint names the destination from the moment a
 * walk starts, so it means "standing there" only while mMoving is false.
 */
#include "game/floor/KtMoveItem.h"

#include "engine/diag/DebugSettings.h"
#include "game/floor/CharacterDef.h"
#include "game/floor/Facing.h"
#include "game/floor/FloorLog.h"
#include "game/floor/ItemBoard.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/KtPickItem.h"
#include "game/floor/RouteMover.h"
#include "game/shell/GameClock.h"
#include "game/shell/PlayTrace.h"

#include <algorithm>

namespace {

void MarkZOrderDirty()
{
    // Does nothing without a board.
    if (ItemBoard* board = GetItemBoard())
        board->MarkZOrderDirty();
}

} // namespace

void KtMoveItem::SetActive(bool on)
{
    if (on) {
        ItemBoard* board = GetItemBoard();
        // Fetched before JumpToPoint, which needs the mover to find the position.
        mMover = board ? board->GetRouteMover(mName) : nullptr;
        // Set here as well because JumpToPoint changes nothing when there is no mover or the jump
        // fails.
        mCurrentPoint = mStartPoint;
        JumpToPoint(mCurrentPoint);
        mCountdown = 0.0f;
        mMoving = false;
        mCurrentTarget = nullptr;
        ClearQueue();
        // A single character, not "b": GCC 12 warns (-Wrestrict) of an impossible overlap
        // inside libstdc++ when a short literal replaces a string's contents.
        mOrientation = 'b';
    } else {
        ClearQueue();
        mCountdown = 0.0f;
        mMoving = false;
        mCurrentTarget = nullptr;
        mMover = nullptr;
    }
    // The base class comes last, when the walk, the queue and the target are already reset.
    KtItem::SetActive(on);
}

bool KtMoveItem::IsBusy() const
{
    // A running countdown counts as busy, so Update does not turn to the next queued item until it
    // ends.
    return mMoving || IsCountdownRunning();
}

void KtMoveItem::LoadFromXml(XmlNode object)
{
    KtItem::LoadFromXml(object);
    char point[128] = {};
    // Only the names are stored; the walker gets its position when SetActive jumps to the start
    // point.
    XmlGetAttr(object, "start_point", point, sizeof point);
    mStartPoint = point;
    mCurrentPoint = point;
}

const CharacterDef* KtMoveItem::BindCharacter()
{
    mCharacter = FindCharacterDef(mName);
    // The flag limits the warning to one line per walker, although the lookup itself runs on each
    // call.
    if (!mCharacter && !mWarnedNoCharacter) {
        mWarnedNoCharacter = true;
        FloorLog("WARNING: Walker '%s' has no character definition; it walks at %g pixels per second",
                 mName.c_str(), double(kDefaultMoveSpeed));
    }
    return mCharacter;
}

// Keeps the head, which the walker may already be heading for: a queue of A, B, C becomes A. With
// fewer than two entries nothing happens.
void KtMoveItem::DropQueuedTargets()
{
    while (mQueue.size() >= 2) {
        KtPickItem* second = mQueue[1];
        second->ResetClickCount();
        second->HideCheckmark();
        mQueue.erase(mQueue.begin() + 1);
    }
}

void KtMoveItem::QueueTarget(KtPickItem* item)
{
    // Null is ignored. The same item may be queued more than once.
    if (!item)
        return;
    mQueue.push_back(item);
    item->ShowCheckmark();
    if (PlayTraceOn())
        PlayTrace(mName, "queued " + item->GetName());
}

// Null clears the target. The old target's click count is reset even when the same item is set
// again.
KtPickItem* KtMoveItem::SetCurrentTarget(KtPickItem* item)
{
    KtPickItem* previous = std::exchange(mCurrentTarget, item);
    if (previous)
        previous->ResetClickCount();
    return previous;
}

void KtMoveItem::JumpToPoint(const std::string& point)
{
    WalkPosition position;
    // On failure the walker keeps both its point and its place.
    if (!mMover || !mMover->JumpTo(point, position))
        return;
    mCurrentPoint = point;
    PlaceAt(position);
}

// Empty here; Update calls it once per frame after the walking and the queue.
void KtMoveItem::ShowHeldItems()
{}

float KtMoveItem::GetSpeed()
{
    // A definition always holds a positive speed, unless something changed it since.
    if (mCharacter && mCharacter->moveSpeed > 0.0f)
        return mCharacter->moveSpeed;
    // Once the warning has been given, later calls skip the lookup and return the default speed.
    if (!mCharacter && !mWarnedNoCharacter)
        BindCharacter();
    return kDefaultMoveSpeed;
}

void KtMoveItem::ClearQueue()
{
    // Hides the marks but leaves the click counts alone; the refusal branch in Update resets those
    // itself.
    for (KtPickItem* item : mQueue)
        item->HideCheckmark();
    mQueue.clear();
}

bool KtMoveItem::WalkTo(const std::string& point, float speed)
{
    if (!mEnabled || point == mCurrentPoint || !mMover)
        return false;
    // The mover must know the starting point before it can search. If either step fails,
    // mCurrentPoint and mMoving stay as they were.
    if (!mMover->SetCurrentPoint(mCurrentPoint) || !mMover->FindRouteTo(point, speed)) {
        if (PlayTraceOn())
            PlayTrace(mName, "no route " + mCurrentPoint + " -> " + point);
        return false;
    }
    if (PlayTraceOn())
        PlayTrace(mName, "route " + mCurrentPoint + " -> " + point + " (" +
                             std::to_string(mMover->WorkingGraph().Route().size()) + " steps)");
    // Already names the destination while the walk is under way. Update compares it with the queue
    // only when the walker is not busy, so arrival is not seen too early.
    mCurrentPoint = point;
    mMoving = true;
    return true;
}

void KtMoveItem::SetTrail(bool on, float fadeRate, float interval)
{
    if (!on) {
        // The fade rate is kept, so ghosts already left behind go on fading in Update.
        mTrailOn = false;
        return;
    }
    // Switching on a trail that is already on changes the rates but does not restart the interval.
    if (!mTrailOn)
        mTrailTimer = 0.0f;
    mTrailOn = true;
    mTrailFadeRate = fadeRate;
    mTrailInterval = interval;
}

void KtMoveItem::PlaceAt(WalkPosition position)
{
    mPosition = {position.x, position.y};
    // Wraps instead of overflowing at the ends of the int range.
    const int left = int(unsigned(position.x) - unsigned(kZLineHalfWidth));
    const int right = int(unsigned(position.x) + unsigned(kZLineHalfWidth));
    const std::array<ItemPoint, 3> line = {ItemPoint{left, position.y}, ItemPoint{position.x, position.y},
                                           ItemPoint{right, position.y}};
    // All parts share one horizontal line centred on the walker, which replaces the lines read
    // from XML.
    for (KtItemPart* part : mParts)
        part->SetZLine(line);
}

void KtMoveItem::TurnTo(float dx, float dy)
{
    // No direction means no turn, so a walker that stops keeps looking where it last went.
    if (dx == 0.0f && dy == 0.0f)
        return;
    std::string facing = FacingFromVector(dx, dy, mFacing);
    if (facing != mFacing && PlayTraceOn())
        PlayTrace(mName, "facing " + facing);
    mFacing = std::move(facing);
    SetOrientation(mFacing, true);
}

void KtMoveItem::Update()
{
    KtItem::Update();
    float dt = frameTime;
    // Slows the walk and the trail to a tenth; the base update above has already run and is not
    // affected.
    if (DebugSettings::BossSlowSpeed())
        dt /= 10.0f;

    if (mMoving && mMover) {
        // Set on each frame, so a changed speed takes effect in the middle of a walk.
        mMover->SetSpeed(GetSpeed());
        WalkPosition position{mPosition.x, mPosition.y};
        Kesto::KestoVector2 facing(0.0f, 0.0f);
        // Advance fills in position and facing and returns false when the walk is over; the last
        // position is still applied below.
        mMoving = mMover->Advance(dt, position, facing);
        TurnTo(facing.x, facing.y);
        PlaceAt(position);
        MarkZOrderDirty();
    } else if (mMoving) {
        // The mover went away under the walker: it stands where it is.
        mMoving = false;
    }

    // Comes after the walk step, so an arrival can be handled in the same frame.
    if (!mQueue.empty() && !IsBusy()) {
        KtPickItem* head = mQueue.front();
        // Works by name: an item is reached at the route point that has the same name.
        if (mCurrentPoint == head->GetName()) {
            if (PlayTraceOn())
                PlayTrace(mName, "arrived " + mCurrentPoint);
            OnTimer(kArrivedTimer);
            // The target's test first, then the walker's; the target acts before the walker.
            if (head->Interact(this, true) && Interact(head, true)) {
                if (PlayTraceOn())
                    PlayTrace(mName, "interacts " + head->GetName());
                head->Interact(this, false);
                Interact(head, false);
                head->ResetClickCount();
                head->HideCheckmark();
                // The actions may have changed the queue (a right click cannot, but be safe).
                const auto found = std::find(mQueue.begin(), mQueue.end(), head);
                if (found != mQueue.end())
                    mQueue.erase(found);
            } else {
                if (PlayTraceOn())
                    PlayTrace(mName, "refused " + head->GetName());
                // Must come before ClearQueue, which forgets the items without resetting their
                // counts.
                for (KtPickItem* item : mQueue)
                    item->ResetClickCount();
                ClearQueue();
            }
        } else if (!WalkTo(head->GetName(), GetSpeed())) {
            ClearQueue();
        }
        MarkZOrderDirty();
    }

    ShowHeldItems();

    // Runs with the trail off too, until the last ghost is gone. A rate of 100 and a dt of 0.05
    // take 5 from a life of 70, so a ghost lasts about 14 frames.
    for (KtItemPart* part : mParts)
        part->FadeTrail(mTrailFadeRate * dt);
    if (mTrailOn) {
        mTrailTimer += dt;
        if (mTrailTimer >= mTrailInterval) {
            for (KtItemPart* part : mParts)
                part->AddTrailGhost();
            // Starts again from zero, so a long frame leaves one ghost per part and not several at
            // the same spot.
            mTrailTimer = 0.0f;
        }
    }
}
