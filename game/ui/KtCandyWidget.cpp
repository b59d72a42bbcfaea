/*
 * Gives the game's widgets their common behaviour: textures, an optional effect, named children,
 * animated showing and hiding, and a transform chained through the candy parents. An update lets
 * the effect change the widget's fields, compares the placement fields with those last used, and
 * hands a new matrix and clip to the textures when they differ. Transforms and bounding rectangles
 * are cached, and marking a widget dirty clears the caches down through its named children.
 * Becoming visible activates the shown part of the tree and hiding deactivates it. A hash of the
 * drawing inputs tells whether the widget must be drawn again.
 */
#include "game/ui/KtCandyWidget.h"

#include "engine/app/KestoAppBase.h"
#include "engine/diag/DebugSettings.h"
#include "engine/graphics/Graphics.h"
#include "engine/widgets/WidgetManager.h"
#include "game/effects/EffectDocument.h"
#include "game/effects/ParticleSystem.h"
#include "game/ui/KtTask.h"
#include "game/ui/KtTexture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

constexpr float kPi = 3.1415927f;
const Kesto::IntRect kScreen(0, 0, 1024, 768);

// Float to int toward zero, saturating (NaN gives 0) so that a wild transform cannot overflow.
int Trunc(float value)
{
    if (!(value == value))
        return 0;
    // 2147483520 is the largest float below 2^31; anything above it would not fit an int.
    if (value >= 2147483520.0f)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return int(value);
}

} // namespace

float KtUiServices::UpdateSeconds() const
{
    const int milliseconds = app ? app->mFrameTime : 10;
    return float(milliseconds) / 1000.0f;
}

KtCandyWidget::KtCandyWidget(KtCandyWidget* candyParent, const KtUiServices* services)
    : mCandyParent(candyParent), mServices(services)
{
    // Starts hidden so that the first SetVisible(true) is a change and activates the widget;
    // SetVisible ignores a value already set.
    mVisible = false;
}

KtCandyWidget::~KtCandyWidget()
{
    // The effect goes first because it was given this widget and addresses of its fields, which
    // must still exist while it shuts down.
    mEffect.reset();
    ClearTextures();
    RemoveAllChildren(true, false);
}

const KtUiServices& KtCandyWidget::GetServices() const
{
    // The nearest services on the way up win. The shared empty object lets callers take a
    // reference without a null test, though they still test each service in it.
    static const KtUiServices kNone;
    for (const KtCandyWidget* widget = this; widget; widget = widget->mCandyParent)
        if (widget->mServices)
            return *widget->mServices;
    return kNone;
}

// ---- Hooks -------------------------------------------------------------------------------------

void KtCandyWidget::Activate()
{
    for (auto& [id, texture] : mTextures)
        texture->LockFrames();
}

void KtCandyWidget::Deactivate()
{
    for (auto& [id, texture] : mTextures)
        texture->UnlockFrames();
}

void KtCandyWidget::DrawStretched(Kesto::Graphics* g, const Kesto::IntRect& destination)
{
    Kesto::Widget::Draw(g);
    for (auto& [id, texture] : mTextures)
        texture->DrawStretched(*g, destination);
    if (mEffect) {
        mEffect->SetParam<Kesto::Graphics>(EffectValueSlot::kGraphics, g);
        mEffect->SendMessage("render_ps");
    }
}

void KtCandyWidget::AddNamedChild(const std::string& name, KtCandyWidget* child)
{
    if (!child)
        return;
    mChildTargets.push_back(KtChildTarget{&child->mOffset, &child->mScalePoint, child});
    child->mName = name;
    AddChild(child);
    // Marking transforms, shifting, showing and activating walk mNamedChildren, so a child added
    // with AddChild alone is not reached by them.
    mNamedChildren.emplace(name, child);
}

KtCandyWidget* KtCandyWidget::GetChild(const std::string& name) const
{
    const auto found = mNamedChildren.find(name);
    return found == mNamedChildren.end() ? nullptr : found->second;
}

KtIEffectWidget* KtCandyWidget::FindChildWidget(const std::string& name)
{
    return GetChild(name);
}

// ---- Engine widget -----------------------------------------------------------------------------

void KtCandyWidget::UpdateAll(Kesto::WidgetFlagsRecord& record)
{
    if (!RestsNow())
        Kesto::Widget::UpdateAll(record);
}

void KtCandyWidget::UpdateAllFractional(Kesto::WidgetFlagsRecord& record, float fraction)
{
    if (!RestsNow())
        Kesto::Widget::UpdateAllFractional(record, fraction);
}

void KtCandyWidget::Update()
{
    const KtUiServices& services = GetServices();
    const float dt = services.UpdateSeconds();
    // Runs before the comparison below, so fields it sets are placed in this same update.
    if (mEffect)
        mEffect->Update(dt);
    Kesto::Widget::Update();
    // An effect (this widget's or a candy ancestor's) moves, turns and scales widgets by
    // setting their fields: the transform of this widget and of its named children is worked
    // out again when any of them changed since the textures were last placed.
    const PlacementInputs inputs = CurrentPlacementInputs();
    // The inputs cover this widget's own fields alone; a moved ancestor reaches it through
    // MarkTransformDirty.
    if (inputs != mPlacedInputs)
        MarkTransformDirty();
    if (mTransformDirty || mBoundingDirty || !mTexturesPlaced) {
        Kesto::Matrix3 matrix = ComputeTransform();
        Kesto::IntRect rect;
        // The cached bounding rectangle leaves out the shift, so a shifted widget works out its
        // rectangle from the moved matrix.
        if (mShift.x != 0 || mShift.y != 0) {
            matrix.m02 += float(mShift.x);
            matrix.m12 += float(mShift.y);
            rect = ComputeScreenRect(matrix);
        } else {
            rect = ComputeBoundingRect();
        }
        rect = rect.Intersection(kScreen);
        for (auto& [id, texture] : mTextures) {
            texture->SetTransform(matrix);
            texture->SetClipRect(rect);
        }
        mPlacedInputs = inputs;
        // Set last, because ComputeTransform and ComputeBoundingRect clear it when they
        // recalculate.
        mTexturesPlaced = true;
    }
    for (auto& [id, texture] : mTextures)
        texture->Advance(dt);
    if (mEffect && services.particles)
        services.particles->UpdateOwner(mEffect.get(), dt);
}

void KtCandyWidget::CheckDrawChanges()
{
    DrawStateHash hash;
    const bool known = HashDrawState(hash);
    const uint32_t check = mManager ? mManager->mChangeCheckCount : 0;
    // Hidden at the last repaint (not asked then), the record is stale: draw again.
    const bool changed = !known || !mDrawnStateKnown || mDrawnState != hash.Value() || mDrawnCheck + 1 != check;
    // Recorded even when nothing changed, so that mDrawnCheck keeps up: a record from check 41 can
    // be compared at check 42, while at 45 it forces a repaint.
    mDrawnState = hash.Value();
    mDrawnStateKnown = known;
    mDrawnCheck = check;
    if (!changed)
        return;
    // A dirty flag left over from a time the widget was hidden would stop the marking here.
    mDirty = false;
    MarkDirty();
}

// Feeds the hash with what the drawing depends on. False means that changes cannot be told this
// way, and CheckDrawChanges then marks the widget dirty. A new field that affects drawing has to
// be added here, or a change to it alone goes unnoticed.
bool KtCandyWidget::HashDrawState(DrawStateHash& hash)
{
    // Particles drawn by the effect move on their own.
    if (mEffect && mEffect->HasMessage("render_ps"))
        return false;
    hash.Add(mX).Add(mY).Add(mWidth).Add(mHeight).Add(mDisabled).Add(mIsOver);
    // The developer outline, switched from the developer menu.
    hash.Add(DebugSettings::IsEnabled() && DebugSettings::DrawOutlines());
    // The place, transform and alpha of the widget and of every candy ancestor: labels are
    // drawn through the chained transform. The inputs, not the cached matrix, so that asking
    // changes nothing.
    for (const KtCandyWidget* widget = this; widget; widget = widget->mCandyParent) {
        hash.Add(widget->mStoredRect).Add(widget->mWidth).Add(widget->mHeight);
        hash.Add(widget->mOffset.x).Add(widget->mOffset.y).Add(widget->mScale);
        hash.Add(widget->mScalePoint.x).Add(widget->mScalePoint.y).Add(widget->mRotation);
        hash.Add(widget->mShift.x).Add(widget->mShift.y).Add(widget->mAlpha);
    }
    for (const auto& [id, texture] : mTextures) {
        // The pointer is hashed too, so another texture under the same id counts as a change.
        hash.Add(id).Add(texture);
        texture->HashDrawState(hash);
    }
    for (const Kesto::ColorRgba& color : mColors)
        hash.Add(color.mRed).Add(color.mGreen).Add(color.mBlue).Add(color.mAlpha);
    return true;
}

void KtCandyWidget::Draw(Kesto::Graphics* g)
{
    Kesto::Widget::Draw(g);
    for (auto& [id, texture] : mTextures)
        texture->Draw(*g);
    if (mEffect) {
        mEffect->SetParam<Kesto::Graphics>(EffectValueSlot::kGraphics, g);
        mEffect->SendMessage("render_ps");
    }
}

void KtCandyWidget::SetVisible(bool visible)
{
    if (visible == mVisible)
        return;
    mHideRunning = false;
    mShowRunning = false;
    if (visible) {
        // ActivateTree tests IsVisibleInTree, so the flag is set before it; on hiding,
        // DeactivateTree runs while the flag is still on for the same reason.
        Kesto::Widget::SetVisible(true);
        ActivateTree();
    } else {
        DeactivateTree();
        Kesto::Widget::SetVisible(false);
    }
}

void KtCandyWidget::Resize(int x, int y, int width, int height)
{
    MarkTransformDirty();
    mStoredRect = Kesto::IntRect(x, y, width, height);
    Kesto::Widget::Resize(x, y, width, height);
}

void KtCandyWidget::Move(int x, int y)
{
    MarkTransformDirty();
    mStoredRect.mX = x;
    mStoredRect.mY = y;
    Kesto::Widget::Resize(x, y, mStoredRect.mWidth, mStoredRect.mHeight);
}

void KtCandyWidget::MouseEnter()
{
    Kesto::Widget::MouseEnter();
    if (mEnterTask)
        mEnterTask->Run();
}

void KtCandyWidget::MouseLeave()
{
    Kesto::Widget::MouseLeave();
    if (mLeaveTask)
        mLeaveTask->Run();
}

// ---- Loading, showing, hiding ------------------------------------------------------------------

void KtCandyWidget::LoadAttributes(XmlNode element)
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    XmlGetAttrIntSigned(element, "x", x);
    XmlGetAttrIntSigned(element, "y", y);
    XmlGetAttrIntSigned(element, "width", width);
    XmlGetAttrIntSigned(element, "height", height);
    bool visible = false;
    // A missing "visible" keeps the current state, unlike the two flags below, which default to
    // true.
    if (XmlGetAttrBool(element, "visible", visible))
        SetVisible(visible);
    Resize(x, y, width, height);
    bool hasAlpha = true;
    XmlGetAttrBool(element, "has_alpha", hasAlpha);
    mHasAlpha = hasAlpha;
    bool mouseVisible = true;
    XmlGetAttrBool(element, "mousevisible", mouseVisible);
    mMouseVisible = mouseVisible;
    char effect[128] = {};
    if (XmlGetAttr(element, "effect", effect, sizeof(effect)) && effect[0] != '\0')
        SetEffect(effect);
    XmlGetAttrIntSigned(element, "scalepointx", mScalePoint.x);
    XmlGetAttrIntSigned(element, "scalepointy", mScalePoint.y);
    XmlGetAttrFloat(element, "scale", mScale);
}

bool KtCandyWidget::SetEffect(const std::string& name)
{
    // Built in a local first, so a name that gives no effect leaves the present one in place.
    std::unique_ptr<KtEffect> effect = CreateEffect(name);
    if (!effect)
        return false;
    mEffect = std::move(effect);
    mEffect->SetParam<EffectPoint>(EffectValueSlot::kWidgetOffset, &mOffset);
    mEffect->SetParam<EffectPoint>(EffectValueSlot::kWidgetScalePoint, &mScalePoint);
    mEffect->SetParam<KtIEffectWidget>(EffectValueSlot::kWidget, this);
    mEffect->SetParam<std::vector<KtChildTarget>>(EffectValueSlot::kWidgetChildren, &mChildTargets);
    mEffect->SetOwner(this);
    return true;
}

void KtCandyWidget::Show()
{
    if (mShowRunning)
        return;
    BeforeShow();
    // When the effect accepts the message, the showing is left to it and the widget is not made
    // visible here; otherwise it appears at once.
    if (mEffect && mEffect->SendMessage("onshow")) {
        mHideRunning = false;
        mShowRunning = true;
    } else {
        SetVisible(true);
    }
}

void KtCandyWidget::Hide()
{
    if (mHideRunning)
        return;
    BeforeHide();
    if (mEffect && mEffect->SendMessage("onhide")) {
        // From here IsHidingInTree is true for the widget and its candy descendants, which is how
        // buttons know to refuse clicks.
        mHideRunning = true;
        mShowRunning = false;
    } else {
        SetVisible(false);
    }
}

void KtCandyWidget::ShowChildren()
{
    for (auto& [name, child] : mNamedChildren)
        child->Show();
}

void KtCandyWidget::HideChildren()
{
    for (auto& [name, child] : mNamedChildren)
        child->Hide();
}

bool KtCandyWidget::IsVisibleInTree() const
{
    for (const KtCandyWidget* widget = this; widget; widget = widget->mCandyParent)
        if (!widget->mVisible)
            return false;
    return true;
}

bool KtCandyWidget::IsHidingInTree() const
{
    for (const KtCandyWidget* widget = this; widget; widget = widget->mCandyParent)
        if (widget->mHideRunning)
            return true;
    return false;
}

bool KtCandyWidget::SendEffectMessage(const std::string& name)
{
    return mEffect && mEffect->SendMessage(name);
}

// ---- Geometry ----------------------------------------------------------------------------------

KtCandyWidget::PlacementInputs KtCandyWidget::CurrentPlacementInputs() const
{
    // Scale and rotation are compared by their bits: a NaN then equals itself, where a float
    // comparison would report a change on each update.
    return PlacementInputs{mStoredRect.mX,
                           mStoredRect.mY,
                           mWidth,
                           mHeight,
                           mOffset.x,
                           mOffset.y,
                           mScalePoint.x,
                           mScalePoint.y,
                           mShift.x,
                           mShift.y,
                           std::bit_cast<uint32_t>(mScale),
                           std::bit_cast<uint32_t>(mRotation)};
}

// Returns the cached matrix, or builds the widget's own and joins it to the parent's, which is
// found the same way up the chain. The result contains the ancestors, so a change to one of them
// must mark this widget dirty.
const Kesto::Matrix3& KtCandyWidget::ComputeTransform()
{
    if (!mTransformDirty)
        return mTransform;
    // Worked out outside an update (drawing, hit tests), the textures follow at the next one.
    mTexturesPlaced = false;
    Kesto::Matrix3 own;
    // The scale point is taken off here and added back last, so it cancels at scale 1 without
    // rotation: x 100, offset 5 and scale point 50 give 55, then 105. Rotation and scale sit
    // between the two moves, so the order matters.
    own.Translate(float(mStoredRect.mX + mOffset.x - mScalePoint.x),
                  float(mStoredRect.mY + mOffset.y - mScalePoint.y));
    own.Rotate(mRotation * kPi / 180.0f);
    own.Scale(mScale, mScale);
    own.Translate(float(mScalePoint.x), float(mScalePoint.y));
    mTransform = mCandyParent ? mCandyParent->ComputeTransform().Multiply(own) : own;
    mTransformDirty = false;
    return mTransform;
}

// Finds the upright box around the transformed widget, then cuts it to the parent's box. Four
// corners are compared because rotation can make any of them the outermost.
Kesto::IntRect KtCandyWidget::ComputeScreenRect(const Kesto::Matrix3& matrix)
{
    const float width = float(mWidth);
    const float height = float(mHeight);
    const Kesto::KestoVector2 corners[4] = {
        matrix.TransformPoint(0.0f, 0.0f), matrix.TransformPoint(0.0f, height),
        matrix.TransformPoint(width, 0.0f), matrix.TransformPoint(width, height)};
    float minX = corners[0].x;
    float maxX = corners[0].x;
    float minY = corners[0].y;
    float maxY = corners[0].y;
    for (const Kesto::KestoVector2& corner : corners) {
        minX = std::min(minX, corner.x);
        maxX = std::max(maxX, corner.x);
        minY = std::min(minY, corner.y);
        maxY = std::max(maxY, corner.y);
    }
    // The size is truncated from the difference, not from the right edge: 10.6 to 20.4 gives x 10
    // and width 9.
    Kesto::IntRect rect(Trunc(minX), Trunc(minY), Trunc(maxX - minX), Trunc(maxY - minY));
    if (mCandyParent)
        rect = rect.Intersection(mCandyParent->ComputeBoundingRect());
    return rect;
}

Kesto::IntRect KtCandyWidget::ComputeBoundingRect()
{
    if (!mBoundingDirty)
        return mBoundingRect;
    mBoundingRect = ComputeScreenRect(ComputeTransform());
    mBoundingDirty = false;
    // The textures may hold a clip made from the old rectangle, so the next update must place them
    // again.
    mTexturesPlaced = false;
    return mBoundingRect;
}

Kesto::IntRect KtCandyWidget::ClipToScreen()
{
    return ClipToScreen(ComputeBoundingRect());
}

Kesto::IntRect KtCandyWidget::ClipToScreen(const Kesto::IntRect& rect)
{
    return rect.Intersection(kScreen);
}

Kesto::Matrix3 KtCandyWidget::ComputeShiftedTransform()
{
    Kesto::Matrix3 matrix = ComputeTransform();
    // Added to the finished matrix, so the shift counts in screen pixels: 10 moves the widget by
    // 10 even at scale 0.5.
    matrix.m02 += float(mShift.x);
    matrix.m12 += float(mShift.y);
    return matrix;
}

void KtCandyWidget::SetShift(int x, int y)
{
    mShift = EffectPoint{x, y};
    // ComputeTransform leaves the shift out, so children do not inherit it through the parent's
    // matrix and each named descendant stores its own copy.
    for (auto& [name, child] : mNamedChildren)
        child->SetShift(x, y);
    MarkTransformDirty();
}

void KtCandyWidget::MarkTransformDirty()
{
    // Both flags go down the tree because a child's matrix contains its parent's and its box is
    // cut to the parent's.
    mTransformDirty = true;
    mBoundingDirty = true;
    for (auto& [name, child] : mNamedChildren)
        child->MarkTransformDirty();
}

// ---- Textures ----------------------------------------------------------------------------------

void KtCandyWidget::SetTexture(int id, KtTexture* texture)
{
    if (!texture)
        return;
    mTextures.emplace(id, texture);
    // A new texture is placed at the next update.
    mTexturesPlaced = false;
}

KtTexture* KtCandyWidget::GetTexture(int id) const
{
    // lower_bound gives the requested id or, when that is missing, the next one in the map's
    // order, and null past the last. With ids 0 and 3 stored in ascending order, asking for 1
    // gives the texture of 3.
    const auto found = mTextures.lower_bound(id);
    return found == mTextures.end() ? nullptr : found->second;
}

void KtCandyWidget::ClearTextures()
{
    // The widget owns the textures in its map, so pointers obtained from GetTexture end here.
    for (auto& [id, texture] : mTextures)
        delete texture;
    mTextures.clear();
}

void KtCandyWidget::RewindTextures()
{
    for (auto& [id, texture] : mTextures)
        texture->Rewind();
}

bool KtCandyWidget::IsAnyTexturePlaying() const
{
    for (const auto& [id, texture] : mTextures)
        if (texture->IsPlaying())
            return true;
    return false;
}

void KtCandyWidget::ResetTextureFrames()
{
    for (auto& [id, texture] : mTextures)
        texture->SetFrame(0);
}

void KtCandyWidget::ActivateTree()
{
    // Under a hidden ancestor nothing is activated yet; the ancestor's own ActivateTree comes down
    // here once it is shown.
    if (!IsVisibleInTree())
        return;
    Activate();
    for (auto& [name, child] : mNamedChildren)
        if (child->mVisible)
            child->ActivateTree();
}

void KtCandyWidget::DeactivateTree()
{
    // A widget below a hidden ancestor was already deactivated with it, so a second Deactivate is
    // avoided.
    if (!IsVisibleInTree())
        return;
    Deactivate();
    for (auto& [name, child] : mNamedChildren)
        if (child->mVisible)
            child->DeactivateTree();
}

// ---- Drawing helpers ---------------------------------------------------------------------------

float KtCandyWidget::GetChainAlpha() const
{
    float alpha = 1.0f;
    for (const KtCandyWidget* widget = this; widget; widget = widget->mCandyParent)
        alpha *= widget->mAlpha;
    return alpha;
}

float KtCandyWidget::PrepareColor(Kesto::Graphics* g) const
{
    const float alpha = GetChainAlpha();
    g->SetColorizeImages(true);
    // The alpha is the product along the chain: 0.5 under a parent at 0.5 is 0.25, and 255 * 0.25
    // = 63.75 becomes 63.
    g->SetColor(Kesto::ColorRgba(255, 255, 255, Trunc(255.0f * alpha)));
    return alpha;
}

void KtCandyWidget::DrawDeveloperOutline(Kesto::Graphics* g, float alpha)
{
    if (!DebugSettings::IsEnabled() || !DebugSettings::DrawOutlines())
        return;
    // Replaces the colour set by PrepareColor, so the outline belongs after the drawing that
    // relies on it.
    g->SetColor(Kesto::ColorRgba(0, 0, 0, Trunc(255.0f * alpha)));
    g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
}
