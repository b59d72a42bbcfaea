/*
 * Gives floor objects their shared behaviour: loading from the scene, level settings, clips,
 * showing and hiding, and the frame update. LoadFromXml builds the effect and the parts, and
 * ApplyLevelSettings then gives them a skin and a clip. Skin, orientation and clip are kept on the
 * item and pushed down to the parts. Starting a clip that has an idle restart record arms a random
 * delay; Update counts it down and replays the clip, and OnClipFinished arms it again. The item
 * owns its parts through plain pointers and deletes them itself.
 */
#include "game/floor/KtItem.h"

#include "engine/diag/DebugSettings.h"
#include "game/effects/EffectDocument.h"
#include "game/effects/KtEffect.h"
#include "game/floor/FloorLog.h"
#include "game/floor/ItemBoard.h"
#include "game/floor/KtItemPart.h"
#include "game/shell/GameClock.h"
#include "game/shell/GameRandom.h"
#include "game/shell/PlayTrace.h"
#include "game/shell/XmlStrictNumbers.h"

#include <algorithm>

namespace {

// Text attributes are read as the game always read them: at most 127 characters.
std::string ReadItemText(XmlNode node, const char* name)
{
    // Zero-filled, so an attribute that writes nothing here reads as the empty text.
    char buffer[128] = {};
    XmlGetAttr(node, name, buffer, sizeof(buffer));
    return buffer;
}

void TraceFlag(const std::string& name, const char* what, bool on)
{
    if (PlayTraceOn())
        PlayTrace(name, std::string(what) + (on ? " 1" : " 0"));
}

void TraceClip(const std::string& name, const std::string& clip)
{
    if (PlayTraceOn())
        PlayTrace(name, "clip " + clip);
}

} // namespace

KtItem::KtItem()
{
    // The target list keeps the address of mEnabled and so follows later changes. Such addresses
    // into the item are a reason why it must not be copied.
    mTargets.ownerFlag = &mEnabled;
}

KtItem::~KtItem()
{
    for (KtItemPart* part : mParts)
        delete part;
}

void KtItem::SetAlpha(float)
{}

void KtItem::SetScale(float)
{}

void KtItem::SetVisible(bool visible)
{
    if (visible != mVisible) {
        mVisible = visible;
        TraceFlag(mName, "visible", visible);
    }
    mHighlighted = false;
}

void KtItem::SetScalePointX(int)
{}

void KtItem::SetScalePointY(int)
{}

void KtItem::SetOffsetX(int x)
{
    mOffset.x = x;
}

void KtItem::SetOffsetY(int y)
{
    mOffset.y = y;
}

void KtItem::SetEnabled(bool enabled)
{
    if (enabled != mEnabled) {
        mEnabled = enabled;
        TraceFlag(mName, "enabled", enabled);
    }
}

void KtItem::SetActive(bool on)
{
    if (on)
        Show(true);
}

bool KtItem::IsMovable() const
{
    return false;
}

void KtItem::OnTimer(int)
{}

void KtItem::OnClipFinished(KtItemPart*, const std::string& clip)
{
    // A clip without a record leaves a pending restart as it is. The clip's name is stored rather
    // than the record's address, because the record list may change before the delay ends.
    if (const IdleRestart* record = FindIdleRestart(clip)) {
        mIdleArmed = true;
        mIdleDelay = RandFloat(record->minDelay, record->maxDelay);
        mArmedClip = record->clip;
    }
}

bool KtItem::IsMoving() const
{
    return false;
}

bool KtItem::IsBusy() const
{
    return false;
}

void KtItem::SetHighlighted(ItemPoint, bool on)
{
    mHighlighted = on;
}

bool KtItem::IsHighlighted() const
{
    return mHighlighted;
}

void KtItem::ApplyLevelSettings(XmlNode levelObject)
{
    const std::string skin = ReadItemText(levelObject, "skin");
    const std::string anim = ReadItemText(levelObject, "anim");
    SetSkin(skin, true);
    // Even if no part accepts the empty clip name, this call gives each part the skin and
    // orientation and loads its pictures.
    if (!mSkin.empty())
        PlayAnimation("");
    // A skin (a cafe's look, a store's ingredient) that no part has pictures for plays no clip:
    // the item is not drawn, yet it takes part in the level as any other (a store is still
    // clicked in its hit region and hands out what it holds). Said once in the log.
    if (!mSkin.empty()) {
        bool asked = false;
        bool known = false;
        for (const KtItemPart* part : mParts) {
            // A negative answer leaves the part out of the vote, 0 means unknown and a positive
            // value known. Answers -1, 0, 0 give the warning; -1, -1 or 0, 1 do not.
            const int knows = part->KnowsSkin();
            asked = asked || knows >= 0;
            known = known || knows > 0;
        }
        if (asked && !known)
            FloorLog("WARNING: %s names no picture; the object is not drawn",
                     XmlDescribeAttribute(levelObject, "skin").c_str());
    }
    if (!anim.empty())
        StartAnimation(anim, false);
    bool stop = false;
    if (XmlGetAttrBool(levelObject, "stop", stop) && stop) {
        // Sets the item's own flags without Show, so the effect gets no "onhide" and the parts
        // keep their visibility. The other branch enables the item but does not make it visible.
        SetVisible(false);
        SetEnabled(false);
    } else {
        SetEnabled(true);
    }
}

void KtItem::Clear()
{
    ReleasePartFrames();
}

void KtItem::LoadFromXml(XmlNode object)
{
    mName = ReadItemText(object, "name");
    char orientation[128] = {};
    // A missing attribute keeps the present orientation, whereas position and offset are reset to
    // 0 before reading.
    if (XmlGetAttr(object, "orient", orientation, sizeof(orientation)))
        mOrientation = orientation;
    mPosition = {};
    mOffset = {};
    XmlGetAttrIntSigned(object, "pos_x", mPosition.x);
    XmlGetAttrIntSigned(object, "pos_y", mPosition.y);
    XmlGetAttrIntSigned(object, "offs_x", mOffset.x);
    XmlGetAttrIntSigned(object, "offs_y", mOffset.y);

    mEffect.reset();
    const std::string effect = ReadItemText(object, "effect");
    if (!effect.empty()) {
        mEffect = CreateEffect(effect);
        if (mEffect) {
            // The effect receives addresses of this item's members, so it works on the live target
            // list and visibility flag.
            mEffect->SetParam(EffectValueSlot::kTargets, &mTargets);
            mEffect->SetParam(EffectValueSlot::kOwnerVisible, &mVisible);
            mEffect->SetOwner(this);
        }
    }

    for (XmlNode child = object.child("part"); child; child = child.next_sibling("part")) {
        KtItemPart* part = new KtItemPart(this);
        mParts.push_back(part);
        part->LoadFromXml(child);
    }
}

// A subclass that holds pointers to parts has to drop them when it overrides this, as
// KtClientStand does.
void KtItem::DestroyParts()
{
    for (KtItemPart* part : mParts)
        delete part;
    mParts.clear();
    mEffect.reset();
    // The entries pointed into the deleted parts.
    mTargets.count = 0;
}

void KtItem::UpdateEffect(float dt)
{
    if (mEffect)
        mEffect->Update(dt);
}

void KtItem::Update()
{
    const float dt = frameTime;
    // Runs for a hidden or disabled item too: when an effect handles "onshow", Show leaves the
    // visibility to it, so it must advance while the item is still hidden.
    UpdateEffect(dt);
    if (!mEnabled || !mVisible)
        return;
    // The index and the size are read anew on each pass, so a part added during an update does not
    // break the loop as it could with iterators.
    for (size_t i = 0; i < mParts.size(); ++i)
        mParts[i]->Update();

    if (mIdleArmed) {
        mIdleDelay -= dt;
        if (mIdleDelay < 0.0f) {
            if (const IdleRestart* found = FindIdleRestart(mArmedClip)) {
                // Copied because PlayPartsAnimation is virtual and an override may change the
                // record list, which would leave the pointer dangling.
                const IdleRestart record = *found;
                PlayPartsAnimation(record.clip);
                SetPartsStopFrame(record.stopFrame);
                // Parts held at the stop frame have to be resumed, or the replay would stand
                // still.
                SetPartsPaused(false);
                mIdleArmed = false;
            }
        }
    }

    // The debug slowdown affects the countdown alone: a 3 second timer takes 30 seconds, while
    // idle delays keep normal speed.
    const float step = DebugSettings::BossSlowSpeed() ? dt / 10.0f : dt;
    if (mCountdown > 0.0f) {
        mCountdown -= step;
        if (mCountdown <= 0.0f) {
            // Set to exactly 0 because IsCountdownRunning tests for non-zero, and a remainder of
            // -0.01 would count as running. It happens before OnTimer, so that the handler can
            // start a new countdown without losing it.
            mCountdown = 0.0f;
            OnTimer(mTimerId);
        }
    }
}

bool KtItem::Interact(KtItem* other, bool testOnly)
{
    KtItem* occupant = LocateOccupant(*this);
    // An item that is its own occupant would otherwise call itself without end.
    if (!occupant || occupant == this)
        return false;
    return occupant->Interact(other, testOnly);
}

void KtItem::PlayPartsAnimation(const std::string& clip)
{
    for (KtItemPart* part : mParts)
        part->SetClip(clip);
}

void KtItem::ApplyUpgrade(const std::string& skin)
{
    SetSkin(skin, true);
    PlayAnimation(mCurrentClip);
}

void KtItem::SetSkin(const std::string& skin, bool parts)
{
    if (parts)
        for (KtItemPart* part : mParts)
            part->SetSkin(skin);
    mSkin = skin;
}

void KtItem::SetOrientation(const std::string& orientation, bool parts)
{
    mOrientation = orientation;
    if (parts)
        for (KtItemPart* part : mParts)
            part->SetOrientation(orientation, true);
}

bool KtItem::PlayAnimation(const std::string& clip, float* longest)
{
    if (longest)
        *longest = -1.0f;
    bool played = false;
    for (KtItemPart* part : mParts) {
        // Skin and orientation go to the part before its pictures are loaded, and the pictures are
        // loaded before the clip starts; otherwise the clip would run with those of the previous
        // look.
        part->SetSkin(mSkin);
        part->SetOrientation(mOrientation, false);
        part->LoadFrameImages();
        if (part->PlayClip(clip, false))
            played = true;
        if (longest)
            *longest = std::max(*longest, part->GetClipLength());
    }
    if (!played)
        return false;
    mCurrentClip = clip;
    // Disarmed before ArmIdleRestart, so a new clip without a record cancels the restart of the
    // old one.
    mIdleArmed = false;
    TraceClip(mName, clip);
    ArmIdleRestart(clip);
    return true;
}

// Unlike PlayAnimation, this neither pushes the skin nor loads pictures, so the parts must already
// have them. The clip is traced once, however many parts play it.
void KtItem::StartAnimation(const std::string& clip, bool applyOrientation)
{
    bool played = false;
    for (KtItemPart* part : mParts) {
        if (applyOrientation)
            part->SetOrientation(mOrientation, false);
        if (part->PlayClip(clip, false)) {
            mCurrentClip = clip;
            mIdleArmed = false;
            if (!played)
                TraceClip(mName, clip);
            played = true;
            ArmIdleRestart(clip);
        }
    }
}

void KtItem::Show(bool show)
{
    // An effect that handles the message takes over the whole change; neither the item's flag nor
    // the parts are touched here.
    if (mEffect && mEffect->SendMessage(show ? "onshow" : "onhide"))
        return;
    SetVisible(show);
    for (KtItemPart* part : mParts)
        part->Show(show);
}

const IdleRestart* KtItem::FindIdleRestart(const std::string& clip) const
{
    for (const IdleRestart& record : mIdleRestarts)
        if (record.clip == clip)
            return &record;
    return nullptr;
}

void KtItem::SetIdleRestart(const std::string& clip, int stopFrame, float minDelay, float maxDelay)
{
    for (IdleRestart& record : mIdleRestarts) {
        // Keeps one record per clip name: a second call for the same clip replaces its values.
        if (record.clip == clip) {
            record.stopFrame = stopFrame;
            record.minDelay = minDelay;
            record.maxDelay = maxDelay;
            return;
        }
    }
    mIdleRestarts.push_back({clip, stopFrame, minDelay, maxDelay});
}

void KtItem::RemoveIdleRestart(const std::string& clip)
{
    std::erase_if(mIdleRestarts, [&clip](const IdleRestart& record) { return record.clip == clip; });
    for (KtItemPart* part : mParts)
        part->CancelStopFrameIfNamed(clip);
    mIdleArmed = true;
}

void KtItem::ArmIdleRestart(const std::string& clip)
{
    const IdleRestart* record = FindIdleRestart(clip);
    if (!record)
        return;
    mIdleArmed = true;
    mIdleDelay = RandFloat(record->minDelay, record->maxDelay);
    mArmedClip = clip;
    SetPartsStopFrame(record->stopFrame);
}

void KtItem::SetPartsStopFrame(int frame)
{
    for (KtItemPart* part : mParts)
        part->SetStopFrame(frame);
}

void KtItem::SetPartsPaused(bool paused)
{
    for (KtItemPart* part : mParts) {
        if (paused)
            part->PauseClip();
        else
            part->ResumeClip();
    }
}

void KtItem::ReleasePartFrames()
{
    for (KtItemPart* part : mParts)
        part->ReleaseFrames();
}

void KtItem::SendEffectMessage(const std::string& name)
{
    if (mEffect)
        mEffect->SendMessage(name);
    for (KtItemPart* part : mParts)
        part->SendEffectMessage(name);
}

KtItemPart* KtItem::FindFreePart(const std::string& name) const
{
    for (KtItemPart* part : mParts)
        if (part->GetName() == name && !part->IsVisible())
            return part;
    return nullptr;
}

KtItemPart* KtItem::FindPart(const std::string& name, int n) const
{
    if (n < 0)
        return nullptr;
    // n is counted down on a matching name alone. With parts "cash", "bar", "cash" and n = 1, the
    // first match lowers n to 0 and the third part is returned.
    for (KtItemPart* part : mParts)
        if (part->GetName() == name && n-- == 0)
            return part;
    return nullptr;
}

void KtItem::StartTimer(float seconds, int id)
{
    // An item has one countdown, so this replaces a running one. Starting it with 0 stops it
    // without a call to OnTimer.
    mCountdown = seconds;
    mTimerId = id;
}

void KtItem::RegisterPartsForZOrder()
{
    ItemBoard* board = GetItemBoard();
    if (!board)
        return;
    const bool movable = IsMovable();
    for (KtItemPart* part : mParts) {
        if (part->GetName() == "held_items")
            continue;
        if (part->IsZOver())
            board->AddZOverPart(part);
        else
            board->AddPart(part, movable);
    }
}

ItemPoint KtItem::ScreenPoint(ItemPoint point) const
{
    // Wraps instead of overflowing on absurd scene values.
    const auto sum = [](int a, int b, int c) { return int(unsigned(a) + unsigned(b) + unsigned(c)); };
    // Position 100, offset -20 and point 5 give 85; the negative value wraps as unsigned and the
    // sum wraps back.
    return {sum(mPosition.x, mOffset.x, point.x), sum(mPosition.y, mOffset.y, point.y)};
}

bool KtItem::NameStartsWith(const std::string& prefix) const
{
    // A name shorter than the prefix does not match, and an empty prefix matches every name.
    return mName.compare(0, prefix.size(), prefix) == 0;
}
