/*
 * Runs a push button: reads its look from XML, chooses the visible state texture on each update,
 * draws a cached label over it and passes mouse events to a listener. The mouse handlers do not
 * pick textures themselves; Update derives the picture from mDisabled, mIsDown and mIsOver, and
 * the base draws its textures with the visibility left by that choice. The label is rendered into
 * an image and kept until mLabelValid is cleared, so a change to its text, attributes or disabled
 * state has to clear that flag.
 */
#include "game/ui/KtButton.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/WidgetManager.h"
#include "game/shell/KtSoundManager.h"
#include "game/shell/LocTable.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/CursorManager.h"
#include "game/ui/KtFont.h"
#include "game/ui/KtLabelImage.h"
#include "game/ui/KtTexture.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Relaxed order is enough for the increments because only the uniqueness of the number matters,
// not its order against other memory.
std::atomic<int> sNextId{1};

// Leaves the colour untouched when the attribute is missing, which is how callers keep their
// defaults. "80FF0000" is parsed as 0x80FF0000; text that does not start with a hexadecimal number
// gives 0.
bool ReadHexColor(XmlNode element, const char* name, Kesto::ColorRgba& color)
{
    char text[128] = {};
    if (!XmlGetAttr(element, name, text, sizeof(text)))
        return false;
    color = Kesto::ColorRgba(uint32_t(std::strtoul(text, nullptr, 16)));
    return true;
}

bool Usable(const KtTexture* texture)
{
    return texture && !texture->IsEmpty();
}

} // namespace

int KtTextAttrIndex(const char* id)
{
    static const char* const kIds[] = {"shadow", "stroke", "normal", "gradient"};
    for (int index = 0; index < 4; ++index)
        if (std::strcmp(id, kIds[index]) == 0)
            return index;
    return -1;
}

KtTextAttr KtReadTextAttr(XmlNode element, const KtUiServices& services)
{
    KtTextAttr attr;
    ReadHexColor(element, "color", attr.color);
    // Set before the two reads below, so a missing "hcolor" or "dcolor" falls back to the main
    // colour.
    attr.hoverColor = attr.color;
    attr.disabledColor = attr.color;
    ReadHexColor(element, "hcolor", attr.hoverColor);
    ReadHexColor(element, "dcolor", attr.disabledColor);
    char font[128] = {};
    if (services.fonts && XmlGetAttr(element, "font", font, sizeof(font)))
        attr.font = services.fonts->GetFont(font);
    return attr;
}

KtButton::KtButton(KtCandyWidget* candyParent, int id, Kesto::ButtonListener* listener)
    : KtCandyWidget(candyParent), mId(id), mListener(listener)
{
    mHasAlpha = true;
}

KtButton::~KtButton() = default;

int KtButton::NewId()
{
    return sNextId.fetch_add(1, std::memory_order_relaxed);
}

void KtButton::LoadFromXml(XmlNode element, const KtUiServices& services)
{
    // Must run first: the state textures are loaded with the mWidth and mHeight it sets.
    LoadAttributes(element);
    char label[128] = {};
    if (XmlGetAttr(element, "label", label, sizeof(label)) && services.loc)
        SetLabel(services.loc->GetString(label));
    XmlGetAttrIntSigned(element, "line_spacing", mLineSpacing);
    XmlGetAttrIntSigned(element, "justify", mJustify);
    XmlGetAttrIntSigned(element, "valign", mValign);
    XmlGetAttrIntSigned(element, "hoffset", mHOffset);
    XmlGetAttrIntSigned(element, "woffset", mWOffset);
    char sound[128] = {};
    if (XmlGetAttr(element, "snd_hover", sound, sizeof(sound)))
        mHoverSound = sound;
    if (XmlGetAttr(element, "snd_click", sound, sizeof(sound)))
        mClickSound = sound;
    // The position in this list is the texture id that Update asks for.
    static const char* const kStates[] = {"normal", "over", "down", "disabled"};
    for (XmlNode child = element.first_child(); child; child = child.next_sibling()) {
        char id[128] = {};
        if (!XmlGetAttr(child, "id", id, sizeof(id)))
            continue;
        if (std::strcmp(child.name(), "texture") == 0) {
            if (!services.textures)
                continue;
            for (int state = 0; state < 4; ++state) {
                if (std::strcmp(id, kStates[state]) != 0)
                    continue;
                auto* texture = new KtTexture;
                texture->LoadFromXml(child, mWidth, mHeight, *services.textures);
                SetTexture(state, texture);
            }
        } else if (std::strcmp(child.name(), "textattr") == 0) {
            const int index = KtTextAttrIndex(id);
            // An unknown id gives -1 and the element is skipped.
            if (index >= 0) {
                const KtTextAttr attr = KtReadTextAttr(child, services);
                SetTextAttr(index, attr.font, attr.color, attr.hoverColor, attr.disabledColor);
            }
        }
    }
}

void KtButton::SetTextAttr(int index, Kesto::Font* font, const Kesto::ColorRgba& color,
                           const Kesto::ColorRgba& hoverColor, const Kesto::ColorRgba& disabledColor)
{
    if (index < 0 || index >= kTextAttrCount)
        return;
    mAttrs[index] = KtTextAttr{font, color, hoverColor, disabledColor};
    mLabelValid = false;
    MarkDirty();
}

void KtButton::SetImageAll(const KtImageHandle& image)
{
    for (int state = 0; state < 4; ++state)
        if (KtTexture* texture = GetTexture(state))
            texture->Reset(image);
    MarkDirty();
}

void KtButton::SetStateImage(const KtImageHandle& image, int state)
{
    if (KtTexture* texture = GetTexture(state))
        texture->Reset(image);
    MarkDirty();
}

void KtButton::SetLabel(const std::u16string& label)
{
    // Checked only when the text changes, so setting the same label again does not repeat the
    // warning.
    if (label != mLabel)
        WarnUnfilledName(label, ("the button \"" + GetName() + "\"").c_str());
    mLabel = label;
    mLabelValid = false;
}

void KtButton::Update()
{
    KtCandyWidget::Update();
    KtTexture* const down = GetTexture(2);
    KtTexture* const disabled = GetTexture(3);
    KtTexture* const over = GetTexture(1);
    KtTexture* const normal = GetTexture(0);
    // The textures are hidden first, so the branches below need only turn on what belongs to the
    // current state.
    for (KtTexture* texture : {disabled, down, over, normal})
        if (texture)
            texture->SetVisible(false);
    if (disabled)
        disabled->SetVisible(mDisabled);
    // A disabled button stops here: no hover or pressed picture is chosen and no ButtonDownTick is
    // sent.
    if (mDisabled)
        return;
    auto show = [](KtTexture* texture) {
        if (texture)
            texture->SetVisible(true);
    };
    // An additive over texture is a layer laid on the normal one, so it cannot stand in for it
    // alone.
    const bool overUsable = Usable(over) && !over->IsAdditive();
    // Without a usable down texture the pressed button shows over, and failing that normal.
    if (mIsDown) {
        if (Usable(down))
            show(down);
        else if (overUsable)
            show(over);
        else
            show(normal);
    } else if (mIsOver) {
        show(overUsable ? over : normal);
        if (over && over->IsAdditive())
            show(over);
    } else {
        show(normal);
        // Rewinds the hover picture while the mouse is away, so an animated one begins at its
        // first frame on the next hover.
        if (Usable(over))
            over->SetFrame(0);
    }
    // Sent on each update while the button is held with the mouse over it, which lets a listener
    // repeat an action.
    if (mIsDown && mIsOver && mListener)
        mListener->ButtonDownTick(mId);
}

void KtButton::Draw(Kesto::Graphics* g)
{
    const float alpha = PrepareColor(g);
    KtCandyWidget::Draw(g);
    if (!mLabel.empty() && mWidth > 0) {
        // On a true return the label is rendered again below, even if its text has not changed.
        if (KtEnsureLabelImage(mLabelImage, mStoredRect.mWidth, mStoredRect.mHeight))
            mLabelValid = false;
        if (mLabelImage) {
            if (!mLabelValid) {
                mLabelValid = true;
                KtRenderLabel(*mLabelImage, mAttrs, mDisabled, mLabel, mLabel, mValign, 0, 1, mLineSpacing,
                              mJustify, mHOffset, mWOffset);
            }
            // The shift is added here because the cached transform leaves it out; the clip is
            // worked out from the same shifted matrix.
            const Kesto::Matrix3 matrix = ComputeShiftedTransform();
            KtDrawLabelImage(*g, *mLabelImage, matrix, ClipToScreen(ComputeScreenRect(matrix)));
        }
    }
    DrawDeveloperOutline(g, alpha);
}

bool KtButton::HashDrawState(DrawStateHash& hash)
{
    // A label waiting to be rendered changes the hash, so a setter such as SetLabel, which does
    // not mark the widget dirty, still causes a repaint.
    hash.Add(mLabel).Add(!mLabelValid && !mLabel.empty());
    return KtCandyWidget::HashDrawState(hash);
}

void KtButton::SetDisabled(bool disabled)
{
    if (disabled != mDisabled)
        mLabelValid = false;
    KtCandyWidget::SetDisabled(disabled);
}

void KtButton::Deactivate()
{
    KtCandyWidget::Deactivate();
    // Frees the picture while the button is hidden; Draw asks for an image again.
    mLabelImage.reset();
}

void KtButton::MouseEnter()
{
    KtCandyWidget::MouseEnter();
    MarkDirty();
    if (mListener)
        mListener->ButtonMouseEnter(mId);
    const KtUiServices& services = GetServices();
    if (services.cursors)
        services.cursors->SetCursor("active");
    if (services.sounds)
        services.sounds->PlaySound(mHoverSound);
    mLabelValid = false;
}

void KtButton::MouseLeave()
{
    KtCandyWidget::MouseLeave();
    MarkDirty();
    if (mListener)
        mListener->ButtonMouseLeave(mId);
    if (CursorManager* cursors = GetServices().cursors)
        cursors->SetCursor("normal");
    mLabelValid = false;
}

void KtButton::MouseMove(int x, int y)
{
    if (mListener)
        mListener->ButtonMouseMove(mId, x, y);
}

void KtButton::MouseDown(int x, int y, int button, int clickCount)
{
    // A button on its way out (its screen fades out) takes no click, as a disabled one.
    if (!mDisabled && !IsHidingInTree()) {
        if (mListener)
            mListener->ButtonPressWithCount(mId, clickCount);
        if (KtSoundManager* sounds = GetServices().sounds)
            sounds->PlaySound(mClickSound);
    }
    MarkDirty();
    mLabelValid = false;
}

void KtButton::MouseUp(int x, int y, int button, int clickCount)
{
    // Without a manager the application counts as focused.
    const bool appHasFocus = !mManager || mManager->mHasFocus;
    // Pressed before its screen began to fade out or while it fades, the button does not act:
    // what it would open or leave is already going (a pause menu closing over a running day).
    if (mIsOver && appHasFocus && mListener && !IsHidingInTree())
        mListener->ButtonDepress(mId);
    MarkDirty();
    mLabelValid = false;
}
