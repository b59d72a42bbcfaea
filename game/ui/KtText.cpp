/*
 * Expands a source text with named variables into the shown text, renders that into a cached image
 * and draws the image over the background textures. The stages are refreshed lazily: SetText drops
 * the expansion, RefreshExpansion rebuilds it during Update and marks the image stale, and Draw
 * renders again only when the image is stale. Changing the attributes, the disabled state or the
 * visible count marks just the image. A picture set by SetRenderedImage bypasses all of this in
 * Draw.
 */
#include "game/ui/KtText.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/MemoryImage.h"
#include "game/shell/LocTable.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/KtLabelImage.h"
#include "game/ui/KtTexture.h"

#include <algorithm>
#include <cstring>

KtText::KtText(KtCandyWidget* candyParent, const KtUiServices* services)
    : KtCandyWidget(candyParent, services)
{}

KtText::~KtText() = default;

void KtText::LoadFromXml(XmlNode element, const KtUiServices& services)
{
    LoadAttributes(element);
    char label[128] = {};
    if (XmlGetAttr(element, "label", label, sizeof(label)) && services.loc)
        SetText(services.loc->GetString(label));
    XmlGetAttrIntSigned(element, "line_spacing", mLineSpacing);
    XmlGetAttrIntSigned(element, "justify", mJustify);
    XmlGetAttrIntSigned(element, "fps", mFps);
    XmlGetAttrIntSigned(element, "valign", mValign);
    XmlGetAttrIntSigned(element, "hoffset", mHOffset);
    XmlGetAttrIntSigned(element, "woffset", mWOffset);
    XmlGetAttrBool(element, "oneshot", mOneshot);
    for (XmlNode child = element.first_child(); child; child = child.next_sibling()) {
        char id[128] = {};
        if (!XmlGetAttr(child, "id", id, sizeof(id)))
            continue;
        if (std::strcmp(child.name(), "textattr") == 0) {
            const int index = KtTextAttrIndex(id);
            if (index >= 0) {
                const KtTextAttr attr = KtReadTextAttr(child, services);
                SetTextAttr(index, attr.font, attr.color, attr.disabledColor);
            }
        } else if (std::strcmp(child.name(), "texture") == 0 && services.textures) {
            // Other ids give -1 and are skipped before a texture is allocated.
            const int state = std::strcmp(id, "normal") == 0 ? 0 : std::strcmp(id, "disabled") == 0 ? 1 : -1;
            if (state < 0)
                continue;
            auto* texture = new KtTexture;
            texture->LoadFromXml(child, mWidth, mHeight, *services.textures);
            SetTexture(state, texture);
        }
    }
}

void KtText::SetText(const std::u16string& text)
{
    mSourceText = text;
    mVariableCache.clear();
    mExpansionValid = false;
}

void KtText::SetTextAttr(int index, Kesto::Font* font, const Kesto::ColorRgba& color,
                         const Kesto::ColorRgba& disabledColor)
{
    if (index < 0 || index >= KtButton::kTextAttrCount)
        return;
    // The one colour fills two fields of the attribute, because this method takes no separate
    // value for the second.
    mAttrs[index] = KtTextAttr{font, color, color, disabledColor};
    mImageValid = false;
}

void KtText::SetVisibleChars(int count)
{
    mVisibleChars = count;
    mImageValid = false;
}

void KtText::SetRenderedImage(Kesto::Image* image)
{
    mPicture = image;
}

void KtText::SetImageAll(const KtImageHandle& image)
{
    if (KtTexture* normal = GetTexture(0))
        normal->Reset(image);
    if (KtTexture* disabled = GetTexture(1))
        disabled->Reset(image);
}

void KtText::SetStateImage(int state, const KtImageHandle& image, const Kesto::IntRect& source)
{
    if (state != 0 && state != 1)
        return;
    if (KtTexture* texture = GetTexture(state)) {
        texture->Reset(image);
        texture->SetSourceRect(source);
    }
}

const std::u16string& KtText::VariableValue(const std::string& name) const
{
    // Static, so that a reference can still be returned when there is no variable table.
    static const std::u16string kNone;
    TextVarTable* variables = GetServices().textVars;
    return variables ? variables->Get(name) : kNone;
}

void KtText::RefreshExpansion()
{
    // The cache holds just the names the last expansion used, with the values it inserted, so a
    // change to another variable causes no rebuild.
    for (const auto& [name, value] : mVariableCache) {
        if (VariableValue(name) != value) {
            mExpansionValid = false;
            break;
        }
    }
    if (mExpansionValid)
        return;
    mExpansionValid = true;
    mImageValid = false;
    mVariableCache.clear();
    mShownText.clear();
    // Percent signs switch between copying characters and collecting a name. If the variable
    // "name" holds Bob, "Hi %name%!" becomes "Hi Bob!". A name still open at the end is dropped
    // together with its percent sign, and "%%" looks up the empty name instead of giving a percent
    // sign.
    bool inName = false;
    std::string name;
    for (const char16_t c : mSourceText) {
        if (!inName) {
            if (c == u'%') {
                inName = true;
                name.clear();
            } else {
                mShownText += c;
            }
        } else if (c == u'%') {
            const std::u16string value = VariableValue(name);
            mShownText += value;
            mVariableCache[name] = value;
            inName = false;
        } else {
            // Keeps only the low byte of the character, so variable names have to stay within
            // codes 0 to 255 to be found.
            name += char(c & 0xFF);
        }
    }
    WarnUnfilledName(mShownText, ("the text \"" + GetName() + "\"").c_str());
    // Sent once mShownText is complete, so an effect that asks for the text length gets the new
    // one.
    SendEffectMessage("onchange");
}

void KtText::Update()
{
    // A hidden text skips the expansion; a variable changed meanwhile is noticed on the first
    // update after the text is visible again.
    if (IsVisibleInTree() && !mSourceText.empty()) {
        RefreshExpansion();
        // The effect, run below, may type the text in by showing fewer.
        mVisibleChars = int(mShownText.size());
    }
    KtTexture* const normal = GetTexture(0);
    KtTexture* const disabled = GetTexture(1);
    // Without a filled disabled texture, a disabled text keeps its normal background. The
    // comparison below covers both slots holding the same texture, which must not be hidden right
    // after being shown.
    if (mDisabled && disabled && !disabled->IsEmpty()) {
        disabled->SetVisible(true);
        if (normal && normal != disabled)
            normal->SetVisible(false);
    } else {
        if (disabled)
            disabled->SetVisible(false);
        if (normal)
            normal->SetVisible(true);
    }
    KtCandyWidget::Update();
}

void KtText::Draw(Kesto::Graphics* g)
{
    if (mPicture) {
        g->DrawImage(mPicture, Kesto::IntRect(0, 0, mWidth, mHeight),
                     Kesto::IntRect(0, 0, mPicture->GetWidth(), mPicture->GetHeight()));
        return;
    }
    const float alpha = PrepareColor(g);
    KtCandyWidget::Draw(g);
    if (!mShownText.empty()) {
        // A true result forces a new rendering whatever mImageValid says. Deactivate, for one,
        // frees the image without clearing that flag.
        if (KtEnsureLabelImage(mTextImage, mStoredRect.mWidth, mStoredRect.mHeight))
            mImageValid = false;
        if (mTextImage) {
            if (!mImageValid) {
                mImageValid = true;
                // With 5 characters in the shown text, a count of 9 gives 5 and -1 gives 0, which
                // keeps substr in range. The renderer receives both the visible part and the whole
                // text.
                const size_t visible = size_t(std::clamp(mVisibleChars, 0, int(mShownText.size())));
                KtRenderLabel(*mTextImage, mAttrs, mDisabled, mShownText.substr(0, visible), mShownText,
                              mValign, 0, 1, mLineSpacing, mJustify, mHOffset, mWOffset);
            }
            const Kesto::Matrix3 matrix = ComputeShiftedTransform();
            KtDrawLabelImage(*g, *mTextImage, matrix, ClipToScreen(ComputeScreenRect(matrix)));
        }
    }
    DrawDeveloperOutline(g, alpha);
}

bool KtText::HashDrawState(DrawStateHash& hash)
{
    // A label still to be rendered counts as a change until it is drawn.
    hash.Add(mPicture).Add(mShownText).Add(mVisibleChars).Add(!mImageValid && !mShownText.empty());
    return KtCandyWidget::HashDrawState(hash);
}

void KtText::SetDisabled(bool disabled)
{
    KtCandyWidget::SetDisabled(disabled);
    mImageValid = false;
}

void KtText::Deactivate()
{
    KtCandyWidget::Deactivate();
    // The shown text is kept, so a later Draw can render the image again without a new expansion.
    mTextImage.reset();
}
