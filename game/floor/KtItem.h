#pragma once

// The base of every object of the cafe floor: a named position with a list of visual parts, an
// optional effect that animates them, idle-animation restarts and a one-shot countdown. Items
// are created from a level's scene document (LevelObjects.h), kept in the global item map and
// list (ItemRegistry.h), configured per level, updated by the board every frame and destroyed
// when the level is cleared.

#include "game/effects/EffectTargets.h"
#include "game/effects/KtIEffect.h"
#include "game/floor/ItemPoint.h"
#include "game/floor/KtIUpgrade.h"
#include "game/shell/XmlHelpers.h"

#include <memory>
#include <string>
#include <vector>

class KtEffect;
class KtItemPart;

// Replays a clip some random time after it ended or held at its stop frame.
struct IdleRestart
{
    std::string clip;
    int stopFrame = 0;
    float minDelay = 0.0f;
    float maxDelay = 0.0f;
};

class KtItem : public KtIEffect, public KtIUpgrade
{
public:
    KtItem();
    // Deletes what DestroyParts has not deleted yet.
    virtual ~KtItem();
    KtItem(const KtItem&) = delete;
    KtItem& operator=(const KtItem&) = delete;

    // KtIEffect: alpha and scale live in the parts.
    void SetAlpha(float alpha) override;
    void SetScale(float scale) override;
    // Sets visible; always clears highlighted.
    void SetVisible(bool visible) override;
    void SetScalePointX(int x) override;
    void SetScalePointY(int y) override;
    void SetOffsetX(int x) override;
    void SetOffsetY(int y) override;
    const std::string& GetName() const override { return mName; }

    // On: Show(true); off: nothing.
    virtual void SetActive(bool on);
    // Walking items answer true.
    virtual bool IsMovable() const;
    // The countdown ran out.
    virtual void OnTimer(int id);
    // A part's clip played to its end or held at its stop frame: arms the clip's idle restart.
    virtual void OnClipFinished(KtItemPart* part, const std::string& clip);
    virtual bool IsMoving() const;
    virtual bool IsBusy() const;
    virtual void SetHighlighted(ItemPoint mouse, bool on);
    virtual bool IsHighlighted() const;
    // The level's settings of this object: "skin", "anim", "stop".
    virtual void ApplyLevelSettings(XmlNode levelObject);
    // Level end: every part gives up its cached frame images.
    virtual void Clear();
    // The scene's object: name, orientation, position, offset, effect and parts.
    virtual void LoadFromXml(XmlNode object);
    // Deletes every part (in list order) and the effect.
    virtual void DestroyParts();
    // Once per board frame (frameTime).
    virtual void Update();
    // Advances the item's own effect alone (not its parts', their clips or its countdown).
    void UpdateEffect(float dt);
    // A walker reached this item: forwarded to the occupant of this place, else false.
    virtual bool Interact(KtItem* other, bool testOnly);
    // Switches every part to a numbered variant of the clip keeping its time.
    virtual void PlayPartsAnimation(const std::string& clip);

    // KtIUpgrade: the skin on the item and its parts, then the current clip again.
    void ApplyUpgrade(const std::string& skin) override;

    void SetSkin(const std::string& skin, bool parts);
    void SetOrientation(const std::string& orientation, bool parts);
    // Plays the clip on every part (loading the pictures of the skin and orientation); longest,
    // when given, receives the longest part clip in seconds (-1 when none played). False when no
    // part could play it.
    bool PlayAnimation(const std::string& clip, float* longest = nullptr);
    void StartAnimation(const std::string& clip, bool applyOrientation);
    // Through the effect's "onshow"/"onhide" when it handles them, else at once on the item and
    // every part.
    void Show(bool show);
    void SetIdleRestart(const std::string& clip, int stopFrame, float minDelay, float maxDelay);
    void RemoveIdleRestart(const std::string& clip);
    void ArmIdleRestart(const std::string& clip);
    void SetPartsStopFrame(int frame);
    // True pauses, false resumes.
    void SetPartsPaused(bool paused);
    void ReleasePartFrames();
    void SendEffectMessage(const std::string& name);
    // The n-th (0-based) part of that name, or null.
    KtItemPart* FindPart(const std::string& name, int n = 0) const;
    // The first part of that name, in part order, that is not visible (a free pop-up), or null.
    KtItemPart* FindFreePart(const std::string& name) const;
    void StartTimer(float seconds, int id);
    bool IsCountdownRunning() const { return mCountdown != 0.0f; }
    // Drawing-order registration of the parts (all but "held_items") with the board.
    void RegisterPartsForZOrder();

    void SetPosition(ItemPoint position) { mPosition = position; }
    ItemPoint GetPosition() const { return mPosition; }
    ItemPoint GetOffset() const { return mOffset; }
    // Position + offset + point.
    ItemPoint ScreenPoint(ItemPoint point) const;
    bool NameStartsWith(const std::string& prefix) const;
    // The product code the item carries (see mProductCode).
    const std::string& GetProductCode() const { return mProductCode; }
    void SetProductCode(const std::string& code) { mProductCode = code; }

    const std::vector<KtItemPart*>& GetParts() const { return mParts; }
    const std::string& GetOrientation() const { return mOrientation; }
    const std::string& GetSkin() const { return mSkin; }
    const std::string& GetCurrentClip() const { return mCurrentClip; }
    bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool enabled);
    bool IsVisible() const { return mVisible; }
    KtEffect* GetEffect() const { return mEffect.get(); }
    EffectTargetList& GetEffectTargets() { return mTargets; }
    const std::vector<IdleRestart>& GetIdleRestarts() const { return mIdleRestarts; }
    bool IsIdleArmed() const { return mIdleArmed; }
    float GetIdleDelay() const { return mIdleDelay; }
    const std::string& GetArmedClip() const { return mArmedClip; }
    float GetCountdown() const { return mCountdown; }

protected:
    const IdleRestart* FindIdleRestart(const std::string& clip) const;

    // The product code the subclasses carry (a hand, a worker's product, a tray's thing, an
    // order); never read here.
    std::string mProductCode;
    std::string mName;
    bool mVisible = false;
    bool mEnabled = false;
    bool mHighlighted = false;
    std::string mSkin;
    std::string mOrientation;
    std::string mCurrentClip;
    std::vector<KtItemPart*> mParts;
    std::vector<IdleRestart> mIdleRestarts;
    std::string mArmedClip;
    bool mIdleArmed = false;
    float mIdleDelay = 0.0f;
    std::unique_ptr<KtEffect> mEffect;
    EffectTargetList mTargets;
    ItemPoint mPosition;
    ItemPoint mOffset;
    float mCountdown = 0.0f;
    int mTimerId = 0;
};
