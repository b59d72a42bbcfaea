#pragma once

// The base of every game widget: an engine widget with a 2D transform (offset, uniform scale and
// rotation about a scale point, chained through candy parents), an alpha, textures under numeric
// ids, children found by name and an optional effect that animates it. Show and Hide run the
// effect's "onshow" and "onhide" messages when it has them, so the script decides when the widget
// actually appears or goes. Texture images are held exactly while the widget is visible together
// with all its candy ancestors.
//
// Effects reach the widget through value slots: 3 its offset, 5 its scale point, 6 the widget
// (KtIEffectWidget), 7 its child-target list, 262 the graphics of the current drawing call.

#include "engine/core/DrawStateHash.h"
#include "engine/core/Matrix3.h"
#include "engine/core/Rect.h"
#include "engine/widgets/Widget.h"
#include "game/effects/KtEffect.h"
#include "game/effects/KtIEffect.h"
#include "game/effects/KtIEffectWidget.h"
#include "game/shell/XmlHelpers.h"
#include "game/ui/KtUiServices.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class KtCandyWidget;
class KtDialog;
class KtTask;
class KtText;
class KtTexture;

// One entry of the child-target list (value slot 7): where an effect finds a named child's offset
// and scale point.
struct KtChildTarget
{
    EffectPoint* offset = nullptr;
    EffectPoint* scalePoint = nullptr;
    KtCandyWidget* child = nullptr;
};

class KtCandyWidget : public Kesto::Widget, public KtIEffect, public KtIEffectWidget
{
public:
    // The widget starts hidden. Without a services record of its own it uses its candy parent's.
    explicit KtCandyWidget(KtCandyWidget* candyParent, const KtUiServices* services = nullptr);
    // Deletes the effect, the textures and every child of the widget tree.
    ~KtCandyWidget() override;

    // ---- Hooks -----------------------------------------------------------------------------------
    // Called first by Show / Hide (screens fill themselves here).
    virtual void BeforeShow() {}
    virtual void BeforeHide() {}
    // Locks / unlocks every texture's frames.
    virtual void Activate();
    virtual void Deactivate();
    // Like Draw, every texture's current frame stretched into the destination.
    virtual void DrawStretched(Kesto::Graphics* g, const Kesto::IntRect& destination);
    // Appends to the child-target list, names the child, adds it to the widget tree and to the
    // name map (a name already taken keeps its first child).
    virtual void AddNamedChild(const std::string& name, KtCandyWidget* child);
    virtual KtCandyWidget* GetChild(const std::string& name) const;
    virtual KtDialog* AsDialog() { return nullptr; }
    virtual KtText* AsText() { return nullptr; }
    // One line describing what the user set in a control, or "" for widgets that hold no such
    // state; tools print it. An edit field gives text="..." (UTF-8), a check box checked=0|1, a
    // slider value=N, a list selected=N.
    virtual std::string DescribeState() const { return ""; }

    // ---- Engine widget ---------------------------------------------------------------------------
    // A widget that rests while hidden (SetRestWhileHidden) is left out of both update walks,
    // with everything below it, while it is hidden and no show or hide effect of its own runs.
    void UpdateAll(Kesto::WidgetFlagsRecord& record) override;
    void UpdateAllFractional(Kesto::WidgetFlagsRecord& record, float fraction) override;
    void Update() override;
    void Draw(Kesto::Graphics* g) override;
    void SetVisible(bool visible) override;
    void Resize(int x, int y, int width, int height) override;
    void Move(int x, int y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    // Marks the widget dirty when what it would draw now differs from what it drew at the last
    // repaint (its hash of the drawing's inputs changed), or always for a widget that cannot
    // sum its drawing up. An idle screen whose pixels stay the same is then not drawn again.
    void CheckDrawChanges() override;

    // ---- Effect target ---------------------------------------------------------------------------
    void SetAlpha(float alpha) override { mAlpha = alpha; }
    void SetScale(float scale) override { mScale = scale; }
    void SetScalePointX(int x) override { mScalePoint.x = x; }
    void SetScalePointY(int y) override { mScalePoint.y = y; }
    void SetOffsetX(int x) override { mOffset.x = x; }
    void SetOffsetY(int y) override { mOffset.y = y; }
    const std::string& GetName() const override { return mName; }

    // ---- What effect functions ask of the widget (slot 6) -----------------------------------------
    KtIEffect& AsEffectTarget() override { return *this; }
    Kesto::IntRect GetStoredRect() const override { return mStoredRect; }
    int GetEffectWidth() const override { return mWidth; }
    int GetEffectHeight() const override { return mHeight; }
    void SetRotation(float degrees) override { mRotation = degrees; }
    bool IsMouseOverWidget() const override { return mIsOver; }
    // The named child (GetChild).
    KtIEffectWidget* FindChildWidget(const std::string& name) override;
    int GetTextLength() const override { return -1; }
    void SetVisibleChars(int count) override {}

    // ---- Loading, showing, hiding ----------------------------------------------------------------
    // The attributes every ui.xml widget has: x, y, width, height, visible, has_alpha,
    // mousevisible, effect, scalepointx, scalepointy, scale.
    void LoadAttributes(XmlNode element);
    // Makes the named effect the widget's and registers the value slots; false (no effect) when
    // the effect document has no such effect.
    bool SetEffect(const std::string& name);
    void Show();
    void Hide();
    void ShowChildren();
    void HideChildren();
    // The widget and every candy ancestor are visible.
    bool IsVisibleInTree() const;
    // The widget or a candy ancestor runs its hide effect: it is on its way out.
    bool IsHidingInTree() const;
    // False without an effect or when the effect has no such message.
    bool SendEffectMessage(const std::string& name);

    // ---- Geometry --------------------------------------------------------------------------------
    // The widget's own rectangle to screen coordinates (cached while clean).
    const Kesto::Matrix3& ComputeTransform();
    // The screen rectangle of the transformed widget, within the candy parent's (cached).
    Kesto::IntRect ComputeBoundingRect();
    // The same through the given matrix, not cached.
    Kesto::IntRect ComputeScreenRect(const Kesto::Matrix3& matrix);
    // The rectangle (the bounding rectangle when none) within the 1024 x 768 screen.
    Kesto::IntRect ClipToScreen();
    static Kesto::IntRect ClipToScreen(const Kesto::IntRect& rect);
    // The world transform with the shift added to its translation.
    Kesto::Matrix3 ComputeShiftedTransform();
    // Moves the drawing (not the hit area) of the widget and its named children.
    void SetShift(int x, int y);
    void MarkTransformDirty();

    // ---- Textures --------------------------------------------------------------------------------
    // The widget owns the texture; null is ignored.
    void SetTexture(int id, KtTexture* texture);
    // The first texture of the lowest id not below id, or null.
    KtTexture* GetTexture(int id) const;
    KtTexture* GetBackgroundTexture() const { return GetTexture(0); }
    void ClearTextures();
    void RewindTextures();
    bool IsAnyTexturePlaying() const;
    void ResetTextureFrames();
    // Activate on the widget and every visible named child, while it is visible in its chain.
    void ActivateTree();
    void DeactivateTree();

    // ---- Access ----------------------------------------------------------------------------------
    KtCandyWidget* GetCandyParent() const { return mCandyParent; }
    const KtUiServices& GetServices() const;
    void SetServices(const KtUiServices* services) { mServices = services; }
    KtEffect* GetEffect() const { return mEffect.get(); }
    float GetAlpha() const { return mAlpha; }
    // The alpha times every candy ancestor's.
    float GetChainAlpha() const;
    float GetScale() const { return mScale; }
    float GetRotation() const { return mRotation; }
    const EffectPoint& GetOffset() const { return mOffset; }
    const EffectPoint& GetScalePoint() const { return mScalePoint; }
    const EffectPoint& GetShift() const { return mShift; }
    bool IsShowRunning() const { return mShowRunning; }
    bool IsHideRunning() const { return mHideRunning; }
    // A whole screen out of sight has nothing to animate or watch: it need not be updated
    // while hidden. Widgets keep being updated while hidden unless they are told so.
    void SetRestWhileHidden(bool rest) { mRestWhileHidden = rest; }
    bool RestsNow() const { return mRestWhileHidden && !mVisible && !mShowRunning && !mHideRunning; }
    const std::multimap<int, KtTexture*>& GetTextures() const { return mTextures; }
    const std::map<std::string, KtCandyWidget*>& GetNamedChildren() const { return mNamedChildren; }
    const std::vector<KtChildTarget>& GetChildTargets() const { return mChildTargets; }
    void SetEnterTask(KtTask* task) { mEnterTask = task; }
    void SetLeaveTask(KtTask* task) { mLeaveTask = task; }

protected:
    // Adds to the hash everything Draw reads: the base adds the rectangle, the transform, the
    // alphas and every texture's frame, picture, place and clip. A widget that draws more
    // adds its own inputs after calling the base; false means the drawing cannot be summed up
    // (a floor, a particle effect, a blinking caret) and the widget is repainted every time.
    virtual bool HashDrawState(DrawStateHash& hash);
    // Sets the drawing colour to white with the chain alpha and turns image colourising on;
    // returns the chain alpha.
    float PrepareColor(Kesto::Graphics* g) const;
    // Developer outline over the widget when the developer setting asks for it.
    void DrawDeveloperOutline(Kesto::Graphics* g, float alpha);

    KtTask* mEnterTask = nullptr;
    KtTask* mLeaveTask = nullptr;
    EffectPoint mOffset;
    float mScale = 1.0f;
    EffectPoint mScalePoint;
    float mRotation = 0.0f;
    EffectPoint mShift;
    Kesto::IntRect mStoredRect;
    float mAlpha = 1.0f;
    std::unique_ptr<KtEffect> mEffect;
    KtCandyWidget* mCandyParent;
    std::vector<KtChildTarget> mChildTargets;
    std::map<std::string, KtCandyWidget*> mNamedChildren;
    std::multimap<int, KtTexture*> mTextures;
    bool mHideRunning = false;
    bool mShowRunning = false;
    bool mRestWhileHidden = false;
    std::string mName = "undefined";
    Kesto::Matrix3 mTransform;
    Kesto::IntRect mBoundingRect;
    bool mTransformDirty = true;
    bool mBoundingDirty = true;

private:
    // Everything the widget's own part of its transform, bounding rectangle and shifted
    // drawing is made of. Effects and screens set these fields directly; Update compares them
    // with what the textures were last placed by, so an unchanged widget costs no matrix work.
    struct PlacementInputs
    {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        int offsetX = 0;
        int offsetY = 0;
        int scalePointX = 0;
        int scalePointY = 0;
        int shiftX = 0;
        int shiftY = 0;
        uint32_t scaleBits = 0;
        uint32_t rotationBits = 0;

        bool operator==(const PlacementInputs&) const = default;
    };
    PlacementInputs CurrentPlacementInputs() const;

    // The inputs the textures were last placed by, and whether a transform or texture changed
    // since (the textures are placed again at the next update).
    PlacementInputs mPlacedInputs;
    bool mTexturesPlaced = false;

    const KtUiServices* mServices;
    // The hash at the last repaint and the manager's repaint count then.
    uint64_t mDrawnState = 0;
    uint32_t mDrawnCheck = 0;
    bool mDrawnStateKnown = false;
};
