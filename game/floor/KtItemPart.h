#pragma once

// One visual piece of an item: the current frame of a clip from its own clip file
// ("anm\NAME.anm"), or a text rendered once into a cached image, drawn at the owner's position
// plus its own point, scaled about a scale point, faded, tinted, mirrored for left-facing art and
// drawn a second time additively while its item is highlighted. It also carries what the
// drawing order needs (a z-line, a z-parent path, the "zover" mark), an optional effect with the
// value slots the effect functions move, and a trail of fading ghost copies.
//
// Clip names: part name + skin + orientation (left out for a "checkmark" part) + clip, so the
// part body with skin girl and orientation tl plays bodygirltlwalk for the clip walk. An
// orientation beginning with "m" plays the art of the rest, mirrored.

#include "engine/graphics/SharedImage.h"
#include "game/effects/EffectTargets.h"
#include "game/effects/KtIEffect.h"
#include "game/floor/ItemPoint.h"
#include "game/floor/ZOrderSolver.h"
#include "game/shell/XmlHelpers.h"
#include "game/ui/KtAnimController.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kesto {
class Font;
class Graphics;
class Image;
} // namespace Kesto
class KtEffect;
class KtItem;
struct KtAnimClip;
struct KtAnimFrame;

// A fading copy of a frame left behind by a walking part; drawn with alpha life / 255.
struct TrailGhost
{
    const KtAnimClip* clip = nullptr;
    const KtAnimFrame* frame = nullptr;
    int x = 0;
    int y = 0;
    float life = 70.0f;
};

class KtItemPart final : public KtIEffect, private KtAnimControllerOwner
{
public:
    // Longest composed clip name.
    static constexpr size_t kMaxClipName = 259;

    // Fills its own target list and appends the same entry to the owner's list.
    explicit KtItemPart(KtItem* owner);
    ~KtItemPart();
    KtItemPart(const KtItemPart&) = delete;
    KtItemPart& operator=(const KtItemPart&) = delete;

    // KtIEffect.
    void SetAlpha(float alpha) override { mAlpha = alpha; }
    void SetScale(float scale) override { mScale = scale; }
    void SetVisible(bool visible) override { mVisible = visible; }
    void SetScalePointX(int x) override { mScalePoint.x = x; }
    void SetScalePointY(int y) override { mScalePoint.y = y; }
    void SetOffsetX(int x) override { mOffset.x = x; }
    void SetOffsetY(int y) override { mOffset.y = y; }
    const std::string& GetName() const override { return mName; }

    // The scene's "part" element.
    void LoadFromXml(XmlNode part);
    // Loads "anm\NAME.anm" into a new controller; on failure the part keeps none. Always true.
    bool LoadClips(const std::string& name);
    // Loads the clips from the file's bytes instead (tests, tools).
    bool LoadClipsFromMemory(const uint8_t* data, size_t size, const std::string& sourceName);
    // The skin exchange's replacement when it has one.
    void SetSkin(const std::string& skin);
    // Whether the part's animation has a clip of the current skin: 1 yes, 0 no, -1 when the part
    // has no animation to ask.
    int KnowsSkin() const;
    // A non-empty text sets the orientation (a leading "m" mirrors); with replay, a playing clip
    // starts again under the new orientation keeping its time.
    void SetOrientation(const std::string& orientation, bool replay);
    // False without clips or when the file holds no clip of the composed name (nor variants).
    bool PlayClip(const std::string& clip, bool keepTime);
    // A numbered variant of the composed clip, keeping the time; the current clip stays.
    void SetClip(const std::string& clip);
    // Loads the pictures of the clips of the current skin and orientation not yet loaded.
    void LoadFrameImages();
    // Empties every loaded picture slot and hands the handles to the board.
    void ReleaseFrames();
    // Seconds of the current clip.
    float GetClipLength() const;
    void SetStopFrame(int frame);
    // Cancels a pending stop frame when the current clip's name contains the text.
    void CancelStopFrameIfNamed(const std::string& text);
    bool PauseClip();
    bool ResumeClip();
    // Through the effect's "onshow"/"onhide" when it handles them, else SetVisible.
    void Show(bool show);
    // Visible and the owner item visible.
    bool IsVisible() const;
    void SendEffectMessage(const std::string& name);
    // An empty text shows no text.
    void SetText(const std::u16string& text, int width, int height);
    void Update();
    void Draw(Kesto::Graphics& g);
    // Where the current frame's top left lands (scale point included).
    ItemPoint GetDrawPosition() const;
    void AddTrailGhost();
    void FadeTrail(float amount);
    // The part the z-parent path names, or null for an empty path.
    KtItemPart* GetZParent() const;
    // A new z-line (a walker's follows its position); the drawing-order record follows.
    void SetZLine(const std::array<ItemPoint, 3>& line);
    // The drawing-order record brought up to date for registration: item and part names,
    // z-line, z-parent path and the z-parent's own record.
    const ZOrderPart* PrepareZOrderRecord();
    // The record as it stands (a walker's line included), for pairs such as attached parts.
    const ZOrderPart* GetZOrderRecord() const { return &mZOrder; }

    KtItem* GetOwner() const { return mOwner; }
    KtAnimController* GetController() const { return mController.get(); }
    KtEffect* GetEffect() const { return mEffect.get(); }
    const std::string& GetSkin() const { return mSkin; }
    const std::string& GetOrientation() const { return mOrientation; }
    const std::string& GetCurrentClip() const { return mCurrentClip; }
    const std::string& GetZParentPath() const { return mZParentPath; }
    // The composed clip name for a clip (part, skin, orientation, clip).
    std::string ComposeClipName(const std::string& clip) const;
    bool IsCheckmark() const { return mCheckmark; }
    bool IsZOver() const { return mZOver; }
    bool IsMirrored() const { return mMirrored; }
    bool IsOwnVisible() const { return mVisible; }
    float GetScale() const { return mScale; }
    float GetAlpha() const { return mAlpha; }
    ItemPoint GetPoint() const { return mPoint; }
    void SetPoint(ItemPoint point) { mPoint = point; }
    void SetScalePoint(ItemPoint point) { mScalePoint = point; }
    ItemPoint GetOffset() const { return {mOffset.x, mOffset.y}; }
    ItemPoint GetScalePoint() const { return mScalePoint; }
    ItemPoint GetExtraScalePoint() const { return {mExtraScalePoint.x, mExtraScalePoint.y}; }
    const std::array<ItemPoint, 3>& GetZLine() const { return mZLine; }
    ItemPoint GetParticleOrigin() const { return {mParticleX, mParticleY}; }
    uint32_t GetTint() const { return mTint; }
    void SetTint(uint32_t argb) { mTint = argb; }
    uint32_t GetTextColor() const { return mTextColor; }
    uint32_t GetSubTextColor() const { return mSubTextColor; }
    bool HasText() const { return mHasText; }
    const std::vector<TrailGhost>& GetTrail() const { return mTrail; }
    EffectTargetList& GetEffectTargets() { return mTargets; }
    const std::map<std::string, std::string>& GetSkinExchange() const { return mSkinExchange; }

private:
    void OnAnimClipFinished(KtAnimController& controller) override;
    // The frame of the image at the anchor, with this part's mirroring, tint, alpha and scale.
    void DrawFrame(Kesto::Graphics& g, ItemPoint anchor, const KtAnimFrame& frame, Kesto::Image* image,
                   int canvasWidth);
    void RenderText();
    KtAnimController::ImageSource ImageSource() const;

    KtItem* mOwner;
    std::unique_ptr<KtAnimController> mController;
    std::string mSkin;
    std::string mOrientation;
    bool mCheckmark = false;
    std::map<std::string, std::string> mSkinExchange;
    bool mVisible = true;
    bool mZOver = false;
    float mScale = 1.0f;
    float mAlpha = 1.0f;
    ItemPoint mScalePoint;
    std::unique_ptr<KtEffect> mEffect;
    EffectPoint mExtraScalePoint;
    EffectPoint mOffset;
    EffectTargetList mTargets;
    bool mHasText = false;
    bool mTextDirty = false;
    std::u16string mText;
    Kesto::Font* mFont = nullptr;
    Kesto::Font* mSubFont = nullptr;
    int mTextWidth = 0;
    int mTextHeight = 0;
    Kesto::SharedImageHandle mTextImage;
    uint32_t mTextColor = 0;
    uint32_t mSubTextColor = 0;
    std::vector<TrailGhost> mTrail;
    uint32_t mTint = 0;
    std::string mName;
    std::string mCurrentClip;
    std::string mZParentPath;
    ItemPoint mPoint;
    std::array<ItemPoint, 3> mZLine{};
    bool mMirrored = false;
    int mParticleX = 0;
    int mParticleY = 0;
    ZOrderPart mZOrder;
};

// "item:part" or "item:part$n" (n 1-based): the part of a registered item, or null (with one
// "WARNING: " line for a path without ":" or an unknown item).
KtItemPart* FindPartByPath(const std::string& path);
