/*
 * Loads a part's settings from XML, holds its animation controller, effect and cached text image,
 * and turns the current frame into one rectangle on the screen. LoadFromXml stores name, skins and
 * orientation first, creates the effect next and loads the clips last. The constructor hands out
 * the addresses of the part's alpha, scale, offset and colour fields, so effects change them in
 * place and the next Draw uses the result. Update advances effect, particles and controller; Draw
 * paints the ghosts, then the text or the frame, then lets the effect render. FindPartByPath
 * resolves the text paths that name z-parents.
 */
#include "game/floor/KtItemPart.h"

#include "engine/diag/DebugSettings.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/effects/EffectDocument.h"
#include "game/effects/EffectServices.h"
#include "game/effects/KtEffect.h"
#include "game/effects/ParticleSystem.h"
#include "game/floor/FloorLog.h"
#include "game/floor/ItemBoard.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItem.h"
#include "game/shell/GameClock.h"
#include "game/ui/KtFont.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

std::string ReadPartText(XmlNode node, const char* name)
{
    // The buffer starts zeroed, so a read that writes nothing yields empty text. At most 127
    // characters fit before the terminator.
    char buffer[128] = {};
    XmlGetAttr(node, name, buffer, sizeof(buffer));
    return buffer;
}

int ReadInt(XmlNode node, const char* name)
{
    // Zero is the result when the attribute leaves the value untouched, so omitted coordinates
    // count as 0.
    int value = 0;
    XmlGetAttrIntSigned(node, name, value);
    return value;
}

// A text or sub-text colour: red in the highest byte, alpha in the lowest.
Kesto::ColorRgba TextColor(uint32_t rgba)
{
    // For example 0xFF000080 gives red 255, green 0, blue 0 and alpha 128.
    return {int(rgba >> 24), int((rgba >> 16) & 0xFF), int((rgba >> 8) & 0xFF), int(rgba & 0xFF)};
}

// Both limits are exact in a double. A NaN fails the comparisons and so counts as not fitting.
bool FitsInt(double value)
{
    return value >= double(std::numeric_limits<int>::min()) &&
           value <= double(std::numeric_limits<int>::max());
}

// Null without a font service. RenderText tests for null and leaves out the layers that need the
// font.
Kesto::Font* LookUpFont(const std::string& name)
{
    KtFont* fonts = GetItemServices().fonts;
    return fonts ? fonts->GetFont(name) : nullptr;
}

} // namespace

KtItemPart::KtItemPart(KtItem* owner) : mOwner(owner)
{
    // The record and the target hold addresses inside this object; a copied part would keep
    // pointing at the fields of the original.
    mZOrder.part = this;
    EffectTarget target;
    target.offset = &mOffset;
    target.scale = &mScale;
    target.scalePoint = &mExtraScalePoint;
    target.alpha = &mAlpha;
    target.visible = &mVisible;
    target.checkmark = &mCheckmark;
    target.textColor = &mTextColor;
    target.subTextColor = &mSubTextColor;
    mTargets.ownerFlag = nullptr;
    mTargets.Add(target);
    // The owner's entry holds the same addresses, so a change through either list lands in the
    // same fields.
    mOwner->GetEffectTargets().Add(target);
}

KtItemPart::~KtItemPart()
{
    // Must run while the controller exists: after the reset below it would return early and hand
    // no pictures to the board.
    ReleaseFrames();
    // The effect goes first: its particle systems and slots point into this part.
    mEffect.reset();
    mController.reset();
    mTextImage.Release();
}

void KtItemPart::LoadFromXml(XmlNode part)
{
    const std::string name = ReadPartText(part, "name");
    const std::string effect = ReadPartText(part, "effect");
    char font[128] = {};
    // The font changes only when the attribute is read. Otherwise the pointer keeps its earlier
    // value, which is null in a new part.
    if (XmlGetAttr(part, "font", font, sizeof(font)))
        mFont = LookUpFont(font);
    char subFont[128] = {};
    if (XmlGetAttr(part, "sub_font", subFont, sizeof(subFont)))
        mSubFont = LookUpFont(subFont);

    // mOffset is the displacement that effects move and starts from nothing; mPoint is the part's
    // fixed place relative to its owner.
    mOffset = {};
    mPoint = {ReadInt(part, "offs_x"), ReadInt(part, "offs_y")};
    mScalePoint = {ReadInt(part, "scale_point_x"), ReadInt(part, "scale_point_y")};
    mMirrored = ReadInt(part, "mirror") != 0;
    const std::string orientation = ReadPartText(part, "orient");
    // A given "orient" overrides "mirror", since SetOrientation sets mMirrored both ways: mirror 1
    // with orient tl ends up unmirrored. No replay is asked for, because the clips are loaded only
    // at the end.
    if (!orientation.empty())
        SetOrientation(orientation, false);

    // A repeated "from" replaces the earlier entry.
    for (XmlNode exchange = part.child("exchange_skin"); exchange;
         exchange = exchange.next_sibling("exchange_skin"))
        mSkinExchange[ReadPartText(exchange, "from")] = ReadPartText(exchange, "to");

    mZLine = {};
    mZOver = false;
    XmlGetAttrBool(part, "zover", mZOver);
    // A "zover" part reads no z-parent or line and keeps the cleared line. Other parts read three
    // points, order0_x and order0_y up to order2_x and order2_y.
    if (!mZOver) {
        mZParentPath = ReadPartText(part, "parent_z");
        for (int i = 0; i < 3; ++i) {
            const std::string x = "order" + std::to_string(i) + "_x";
            const std::string y = "order" + std::to_string(i) + "_y";
            mZLine[size_t(i)] = {ReadInt(part, x.c_str()), ReadInt(part, y.c_str())};
        }
    }

    mName = name;
    mCheckmark = name == "checkmark";

    mEffect.reset();
    if (!effect.empty())
        mEffect = CreateEffect(effect);
    if (mEffect) {
        // Targets, visibility and owner are in place before "oncreate" runs, so its handler can
        // already use them. The particle, orientation and mirror slots are filled after it.
        mEffect->SetParam(EffectValueSlot::kTargets, &mTargets);
        mEffect->SetParam(EffectValueSlot::kOwnerVisible, &mVisible);
        mEffect->SetOwner(this);
        mEffect->SendMessage("oncreate");
        // The clips are not loaded yet, so the draw position is the scale point.
        mParticleX = int(unsigned(mScalePoint.x) + 512u);
        // A scale point of (10, 20) gives (522, 404). The unsigned sums wrap for extreme XML
        // values, where a signed overflow would be undefined.
        mParticleY = int(unsigned(mScalePoint.y) + 384u);
        mEffect->SetParam(EffectValueSlot::kSmokeBaseX, &mParticleX);
        mEffect->SetParam(EffectValueSlot::kSmokeBaseY, &mParticleY);
        // The slots receive addresses, so a later turn by SetOrientation reaches the effect
        // without another SetParam.
        mEffect->SetParam(EffectValueSlot::kOrientation, &mOrientation);
        mEffect->SetParam(EffectValueSlot::kMirrored, &mMirrored);
    }

    LoadClips(name);
}

KtAnimController::ImageSource KtItemPart::ImageSource() const
{
    return GetItemServices().images;
}

bool KtItemPart::LoadClips(const std::string& name)
{
    // A controller from an earlier load is reused. When loading fails it is dropped, and the other
    // methods treat the null pointer as a part without animation; text and effect still work.
    if (!mController) {
        mController = std::make_unique<KtAnimController>(static_cast<KtAnimControllerOwner*>(this));
        if (KtAnimController::ImageSource source = ImageSource())
            mController->SetImageSource(std::move(source));
    }
    if (!mController->Load(name))
        mController.reset();
    return true;
}

bool KtItemPart::LoadClipsFromMemory(const uint8_t* data, size_t size, const std::string& sourceName)
{
    if (!mController) {
        mController = std::make_unique<KtAnimController>(static_cast<KtAnimControllerOwner*>(this));
        if (KtAnimController::ImageSource source = ImageSource())
            mController->SetImageSource(std::move(source));
    }
    // Unlike LoadClips, this reports the failure to the caller.
    if (!mController->LoadFromMemory(data, size, sourceName)) {
        mController.reset();
        return false;
    }
    return true;
}

// Exchanges a name once and does not follow chains: with girl to lady and lady to queen, asking
// for girl stores lady. Only the name changes here; a running clip goes on until the next call
// that composes a clip name.
void KtItemPart::SetSkin(const std::string& skin)
{
    const auto found = mSkinExchange.find(skin);
    mSkin = found == mSkinExchange.end() ? skin : found->second;
}

int KtItemPart::KnowsSkin() const
{
    if (!mController || !mController->IsLoaded())
        return -1;
    // Orientation is left out of the test: body with skin girl accepts any clip beginning with
    // bodygirl. With an empty skin the part name alone decides.
    const std::string prefix = mName + mSkin;
    for (const KtAnimClip& clip : mController->GetFile().clips)
        if (clip.name.compare(0, prefix.size(), prefix) == 0)
            return 1;
    return 0;
}

void KtItemPart::SetOrientation(const std::string& orientation, bool replay)
{
    if (!orientation.empty()) {
        // "mtl" is stored as "tl" with mirroring on, and a plain "tl" switches mirroring off
        // again. Empty text keeps both values.
        if (orientation[0] == 'm') {
            mOrientation = orientation.substr(1);
            mMirrored = true;
        } else {
            mOrientation = orientation;
            mMirrored = false;
        }
    }
    // Only a playing clip restarts at once; in other states the new orientation takes effect when
    // a clip name is next composed. The pictures are requested afterwards because those of the new
    // orientation may not be loaded yet.
    if (replay && mController && mController->GetState() == KtAnimController::kPlaying) {
        PlayClip(mCurrentClip, true);
        LoadFrameImages();
    }
}

// Single source of the names passed to Play and SwitchClip, so both follow the same order and
// length limit.
std::string KtItemPart::ComposeClipName(const std::string& clip) const
{
    std::string name = mName + mSkin;
    if (!mCheckmark)
        name += mOrientation;
    name += clip;
    // An overlong name is cut at its end, so the clip's own text is the first to lose characters.
    if (name.size() > kMaxClipName)
        name.resize(kMaxClipName);
    return name;
}

bool KtItemPart::PlayClip(const std::string& clip, bool keepTime)
{
    // An empty clip plays the base clip: part, skin and orientation alone.
    if (!mController)
        return false;
    if (!mController->Play(ComposeClipName(clip), keepTime))
        return false;
    // Stores the short name, not the composed one, so SetOrientation can compose it anew for
    // another direction. After a failed Play the previous name remains.
    mCurrentClip = clip;
    return true;
}

// Since mCurrentClip is not changed, a later replay through SetOrientation returns to the clip
// last started by PlayClip.
void KtItemPart::SetClip(const std::string& clip)
{
    if (mController)
        mController->SwitchClip(ComposeClipName(clip));
}

void KtItemPart::LoadFrameImages()
{
    if (!mController || !mController->IsLoaded())
        return;
    // The filter text leaves out the part name. A checkmark filters by skin alone, just as
    // ComposeClipName gives it no orientation.
    mController->LoadImagesNamedWith(mCheckmark ? mSkin : mSkin + mOrientation);
}

void KtItemPart::ReleaseFrames()
{
    if (!mController)
        return;
    ItemBoard* board = GetItemBoard();
    // Each handle is moved to the board, which puts off the release. Without a board the callback
    // does nothing with the handle.
    mController->ReleaseImages([board](Kesto::SharedImageHandle&& image) {
        if (board)
            board->DeferImageRelease(std::move(image));
    });
}

float KtItemPart::GetClipLength() const
{
    return mController ? mController->GetClipDuration() : 0.0f;
}

void KtItemPart::SetStopFrame(int frame)
{
    if (mController)
        mController->SeekFrame(frame);
}

void KtItemPart::CancelStopFrameIfNamed(const std::string& text)
{
    if (!mController)
        return;
    // Searches the clip's full name from the file, so the text can also match its part, skin or
    // orientation. An empty text matches any current clip.
    const KtAnimClip* clip = mController->GetCurrentClip();
    if (clip && clip->name.find(text) != std::string::npos)
        mController->CancelSeek();
}

bool KtItemPart::PauseClip()
{
    return mController && mController->Pause();
}

bool KtItemPart::ResumeClip()
{
    return mController && mController->Resume();
}

// When the effect handles the message, mVisible is left to it, so a hide effect can fade the part
// before making it invisible.
void KtItemPart::Show(bool show)
{
    if (mEffect && mEffect->SendMessage(show ? "onshow" : "onhide"))
        return;
    SetVisible(show);
}

bool KtItemPart::IsVisible() const
{
    return mVisible && mOwner->IsVisible();
}

void KtItemPart::SendEffectMessage(const std::string& name)
{
    if (mEffect)
        mEffect->SendMessage(name);
}

void KtItemPart::SetText(const std::u16string& text, int width, int height)
{
    // Only marks the image as stale; the next visible Draw with text renders it. Empty text
    // switches drawing back to the clip frame.
    mTextDirty = true;
    if (text.empty()) {
        mHasText = false;
        return;
    }
    mHasText = true;
    mText = text;
    mTextWidth = width;
    mTextHeight = height;
}

// A hidden part stands still: neither effect nor clip advances, so no clip end is reported from
// here until it is visible again. The effect runs before the clip, so the values it moves are
// current when Draw follows.
void KtItemPart::Update()
{
    if (!IsVisible())
        return;
    if (mEffect) {
        mEffect->Update(frameTime);
        if (ParticleSystemRegistry* particles = GetEffectServices().particles)
            particles->UpdateOwner(mEffect.get(), frameTime);
    }
    if (mController) {
        bool event = false;
        mController->Update(event);
        if (event)
            mOwner->OnClipFinished(this, mCurrentClip);
    }
}

// Passes on the short name given to PlayClip, not the composed name in the file.
void KtItemPart::OnAnimClipFinished(KtAnimController&)
{
    mOwner->OnClipFinished(this, mCurrentClip);
}

void KtItemPart::RenderText()
{
    mTextImage.Release();
    // Cleared before the size test, so a size that cannot be rendered is not tried again on each
    // Draw until SetText is called.
    mTextDirty = false;
    if (mTextWidth <= 0 || mTextHeight <= 0 || !Kesto::MemoryImage::IsSizeAllowed(mTextWidth, mTextHeight))
        return;
    auto* image = new Kesto::MemoryImage();
    image->Create(mTextWidth, mTextHeight);
    // The handle takes the image before anything is drawn into it, so this function never deletes
    // it.
    mTextImage.Assign(image);
    Kesto::Graphics g(image);
    const Kesto::IntRect rect(0, 0, mTextWidth, mTextHeight);
    // The sub font needs the main font as well. Its layer goes first, and the same text in the
    // main font is then drawn over it in the same rectangle.
    if (mFont && mSubFont) {
        g.SetFont(mSubFont);
        g.SetColor(TextColor(mSubTextColor));
        g.WriteWordWrapped(rect, mText);
    }
    if (mFont) {
        g.SetFont(mFont);
        g.SetColor(TextColor(mTextColor));
        g.WriteWordWrapped(rect, mText);
    }
}

void KtItemPart::Draw(Kesto::Graphics& g)
{
    ItemPoint anchor;
    if (mVisible && mOwner->IsVisible()) {
        if (!mTrail.empty()) {
            // DrawFrame reads mAlpha, so the ghosts borrow the field and the part's own value is
            // put back after the loop. A new ghost with life 70 is drawn at about 0.27, whatever
            // the part's alpha is.
            const float alpha = mAlpha;
            for (const TrailGhost& ghost : mTrail) {
                mAlpha = ghost.life / 255.0f;
                if (ghost.clip && ghost.frame)
                    DrawFrame(g, {ghost.x, ghost.y}, *ghost.frame, ghost.clip->image.GetImage(),
                              ghost.clip->canvasWidth);
            }
            mAlpha = alpha;
        }
        const int state = mController ? mController->GetState() : KtAnimController::kIdle;
        if (state == KtAnimController::kPlaying || state == KtAnimController::kHeld || mHasText) {
            const ItemPoint point = mOwner->ScreenPoint(mPoint);
            // Unsigned addition wraps for extreme offsets instead of overflowing a signed int.
            anchor = {int(unsigned(point.x) + unsigned(mOffset.x)),
                      int(unsigned(point.y) + unsigned(mOffset.y))};
        }
        // Text takes the place of the clip frame; the two are not drawn together.
        if (mHasText) {
            if (mTextDirty)
                RenderText();
            // Presents the text image as a frame of its own size. Passing the text width as canvas
            // width makes the two widths cancel when the part is mirrored.
            KtAnimFrame frame;
            frame.width = mTextWidth;
            frame.height = mTextHeight;
            DrawFrame(g, anchor, frame, mTextImage.GetImage(), mTextWidth);
        } else if (mController) {
            const KtAnimClip* clip = mController->GetCurrentClip();
            const KtAnimFrame* frame = mController->GetCurrentFrameData();
            if (clip && frame)
                DrawFrame(g, anchor, *frame, clip->image.GetImage(), clip->canvasWidth);
        }
    }
    // Outside the visibility test, so particles already in flight can be drawn after the part is
    // hidden. The slot is renewed on each Draw because g is only this call's argument.
    if (mEffect) {
        mEffect->SetParam(EffectValueSlot::kGraphics, &g);
        mEffect->SendMessage("render_ps");
    }
    if (mCheckmark && DebugSettings::DrawCheckMarkPos()) {
        // Saved because the debug line must not change the colour of what is drawn next.
        const Kesto::ColorRgba color = g.GetColor();
        g.SetColor({255, 0, 0, 255});
        g.DrawLine(512, 384, anchor.x, anchor.y);
        g.SetColor(color);
    }
}

void KtItemPart::DrawFrame(Kesto::Graphics& g, ItemPoint anchor, const KtAnimFrame& frame,
                           Kesto::Image* image, int canvasWidth)
{
    if (!image || frame.width <= 0 || frame.height <= 0)
        return;
    // Values an effect or bad data can produce that no rectangle stands for: nothing is drawn.
    if (!std::isfinite(mAlpha) || !std::isfinite(mScale))
        return;
    // A checkmark is never mirrored, even when its part is set to be.
    const bool mirror = mMirrored && !mCheckmark;
    // Mirroring swaps the free space left and right of the frame within its canvas. With canvas
    // 100, width 30 and offset 10 the frame starts at 10 normally and at 60 mirrored. Doubles keep
    // the sums from overflowing.
    const double x = double(anchor.x) +
                     (mirror ? double(canvasWidth) - frame.width - frame.offsetX : double(frame.offsetX));
    const double y = double(anchor.y) + frame.offsetY;
    double destX = x;
    double destY = y;
    double destWidth = frame.width;
    double destHeight = frame.height;
    // A scale within 0.01 of 1 draws at full size, which keeps whole pixels unscaled.
    if (std::fabs(mScale - 1.0f) >= 0.01f) {
        const double sx = double(mScalePoint.x) + mExtraScalePoint.x;
        const double sy = double(mScalePoint.y) + mExtraScalePoint.y;
        const double scale = mScale;
        // Keeps the scale point fixed, measured from the frame's top left. With x 100, sx 50 and
        // scale 0.5 the frame starts at 125, and the point stays at 150 because 125 + 50 * 0.5 =
        // 150.
        destX = std::trunc(x + sx * (1.0 - scale));
        destY = std::trunc(y + sy * (1.0 - scale));
        destWidth = std::trunc(frame.width * scale);
        destHeight = std::trunc(frame.height * scale);
    }
    // The far edges are tested too, since a start and a size that each fit an int can still add up
    // to more than one.
    if (!FitsInt(destX) || !FitsInt(destY) || !FitsInt(destWidth) || !FitsInt(destHeight) ||
        !FitsInt(destX + destWidth) || !FitsInt(destY + destHeight))
        return;
    const Kesto::IntRect dest{int(destX), int(destY), int(destWidth), int(destHeight)};
    const Kesto::IntRect source(frame.srcX, frame.srcY, frame.width, frame.height);

    const Kesto::ColorRgba savedColor = g.GetColor();
    // A tint of 0 means none.
    if (mTint != 0) {
        g.SetColor(Kesto::ColorRgba(mTint));
        g.SetColorizeImages(true);
    }
    // With colorizing on, the alpha multiplies the present one: 200 at 0.5 becomes 100. Otherwise
    // white carries it, and 0.5 becomes 127. The clamp covers effects that push mAlpha outside 0
    // to 1.
    if (mAlpha != 1.0f) {
        if (g.GetColorizeImages()) {
            g.GetColor().mAlpha =
                int(std::clamp(std::trunc(double(g.GetColor().mAlpha) * mAlpha), 0.0, 255.0));
        } else {
            g.SetColorizeImages(true);
            g.SetColor({255, 255, 255, int(std::clamp(std::trunc(double(mAlpha) * 255.0), 0.0, 255.0))});
        }
    }
    g.DrawImageMirrored(image, dest, source, mirror);
    // The second pass uses its own fixed alpha of 50, so the glow does not follow the part's
    // alpha. Draw mode 0 must come back before the next picture.
    if (mOwner->IsHighlighted()) {
        const Kesto::ColorRgba color = g.GetColor();
        g.SetDrawMode(1);
        g.SetColor({255, 255, 255, 50});
        g.SetColorizeImages(true);
        g.DrawImageMirrored(image, dest, source, mirror);
        g.SetDrawMode(0);
        g.SetColor(color);
        g.SetColorizeImages(false);
    }
    // The caller's colour is restored; colorizing is left switched off.
    g.SetColor(savedColor);
    g.SetColorizeImages(false);
}

ItemPoint KtItemPart::GetDrawPosition() const
{
    // Without a controller the result is the default point, not the owner's position.
    if (!mController)
        return {};
    ItemPoint point = mOwner->ScreenPoint(mPoint);
    const KtAnimClip* clip = mController->GetCurrentClip();
    const KtAnimFrame* frame = mController->GetCurrentFrameData();
    if (clip && frame) {
        point.x = int(unsigned(point.x) + unsigned(clip->canvasWidth) - unsigned(frame->offsetX) -
                      unsigned(frame->width));
        point.y = int(unsigned(point.y) + unsigned(frame->offsetY));
    }
    // Added with or without a current frame, so a part with no frame yet still gives its scale
    // point.
    point.x = int(unsigned(point.x) + unsigned(mScalePoint.x));
    point.y = int(unsigned(point.y) + unsigned(mScalePoint.y));
    return point;
}

void KtItemPart::AddTrailGhost()
{
    TrailGhost ghost;
    if (mController) {
        ghost.clip = mController->GetCurrentClip();
        ghost.frame = mController->GetCurrentFrameData();
    }
    // Fixes the place on screen now. Draw uses these coordinates as they are, so the ghost stays
    // behind when the owner moves on.
    const ItemPoint point = mOwner->ScreenPoint(mPoint);
    ghost.x = int(unsigned(point.x) + unsigned(mOffset.x));
    ghost.y = int(unsigned(point.y) + unsigned(mOffset.y));
    ghost.life = 70.0f;
    mTrail.push_back(ghost);
}

void KtItemPart::FadeTrail(float amount)
{
    for (TrailGhost& ghost : mTrail)
        ghost.life -= amount;
    // A ghost goes as soon as its life reaches 0: with an amount of 35, a new one falls from 70 to
    // 35 and is removed on the second call.
    std::erase_if(mTrail, [](const TrailGhost& ghost) { return ghost.life <= 0.0f; });
}

KtItemPart* KtItemPart::GetZParent() const
{
    // Looks the path up on each call and stores no pointer, so a parent registered later is found
    // the next time.
    return mZParentPath.empty() ? nullptr : FindPartByPath(mZParentPath);
}

void KtItemPart::SetZLine(const std::array<ItemPoint, 3>& line)
{
    // The line is kept twice, here and in the solver's record, and both must change together.
    mZLine = line;
    for (size_t i = 0; i < 3; ++i)
        mZOrder.zLine[i] = {line[i].x, line[i].y};
}

const ZOrderPart* KtItemPart::PrepareZOrderRecord()
{
    mZOrder.itemName = mOwner ? mOwner->GetName() : std::string();
    mZOrder.partName = mName;
    SetZLine(mZLine);
    // Set from the path alone, so a parent that was named but not found can be told from no parent
    // at all.
    mZOrder.hasZParentPath = !mZParentPath.empty();
    KtItemPart* parent = GetZParent();
    // Cleared first, so a parent from an earlier call does not remain when the lookup now fails.
    mZOrder.zParent = nullptr;
    if (parent) {
        // The parent's names are in its record before it is registered itself (or when it
        // never is), for the solver's messages.
        parent->mZOrder.itemName = parent->mOwner ? parent->mOwner->GetName() : std::string();
        parent->mZOrder.partName = parent->mName;
        mZOrder.zParent = &parent->mZOrder;
    }
    // Points to the member itself, so it is valid only while the part lives, and later calls
    // change it in place.
    return &mZOrder;
}

KtItemPart* FindPartByPath(const std::string& path)
{
    const size_t colon = path.find(':');
    if (colon == std::string::npos) {
        FloorLog("WARNING: Invalid part name '%s'", path.c_str());
        return nullptr;
    }
    // "table:leg$2" gives item table, part leg and n 1. Without "$" the whole rest is the part
    // name and n stays 0, the first match.
    const std::string itemName = path.substr(0, colon);
    const size_t dollar = path.find('$', colon + 1);
    const std::string partName =
        path.substr(colon + 1, dollar == std::string::npos ? std::string::npos : dollar - colon - 1);
    int n = 0;
    if (dollar != std::string::npos) {
        // A 1-based index; anything else ("$0", "$x", an empty or huge number) names no part.
        long long index = 0;
        // The loop stops once the index passes the int range, so a long run of digits cannot
        // overflow the long long.
        size_t i = dollar + 1;
        for (;
             i < path.size() && path[i] >= '0' && path[i] <= '9' && index <= std::numeric_limits<int>::max();
             ++i)
            index = index * 10 + (path[i] - '0');
        // If i has not moved there was no digit after the "$".
        if (i == dollar + 1 || index < 1 || index > std::numeric_limits<int>::max())
            return nullptr;
        n = int(index - 1);
    }
    KtItem* item = FindItem(itemName);
    if (!item) {
        FloorLog("WARNING: Item not found '%s'", itemName.c_str());
        return nullptr;
    }
    return item->FindPart(partName, n);
}
