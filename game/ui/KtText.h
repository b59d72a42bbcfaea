#pragma once

// The static text of the game's dialogs ("kttext"): a localised, word-wrapped text in up to four
// layered text attributes, in which every name between two percent signs is replaced by the
// current value of that text variable. While visible in its chain the text follows its variables
// on every update and tells its effect "onchange" when the shown text is rebuilt. It can show only
// its first characters (typed in by an effect) or a picture instead of text. Textures: 0 normal
// background, 1 disabled background.

#include "game/ui/KtButton.h"
#include "game/ui/KtCandyWidget.h"

#include <map>
#include <memory>
#include <string>

namespace Kesto {
class Image;
class MemoryImage;
} // namespace Kesto
class KtImageHandle;

class KtText : public KtCandyWidget
{
public:
    explicit KtText(KtCandyWidget* candyParent, const KtUiServices* services = nullptr);
    ~KtText() override;

    virtual void LoadFromXml(XmlNode element, const KtUiServices& services);
    // The source text: the variables are looked up again on the next update.
    virtual void SetText(const std::u16string& text);
    virtual void SetTextAttr(int index, Kesto::Font* font, const Kesto::ColorRgba& color,
                             const Kesto::ColorRgba& disabledColor);
    // Shows the first count characters (clamped to the shown text when drawn).
    void SetVisibleChars(int count) override;
    // Drawn stretched over the widget instead of textures and text; null returns to text.
    virtual void SetRenderedImage(Kesto::Image* image);
    virtual void SetImageAll(const KtImageHandle& image);
    // state 0 the normal background, 1 the disabled one.
    virtual void SetStateImage(int state, const KtImageHandle& image, const Kesto::IntRect& source);

    void Update() override;
    void Draw(Kesto::Graphics* g) override;
    void SetDisabled(bool disabled) override;
    void Deactivate() override;
    KtText* AsText() override { return this; }
    int GetTextLength() const override { return int(mShownText.size()); }

    const std::u16string& GetSourceText() const { return mSourceText; }
    const std::u16string& GetShownText() const { return mShownText; }
    int GetVisibleChars() const { return mVisibleChars; }
    const KtTextAttr& GetTextAttr(int index) const { return mAttrs[index]; }
    // The cached text image (null until drawn, and after the text is hidden).
    Kesto::MemoryImage* GetTextImage() const { return mTextImage.get(); }

protected:
    bool HashDrawState(DrawStateHash& hash) override;

private:
    // Compares the used variables with their values now; rebuilds the shown text when one moved
    // or the source changed.
    void RefreshExpansion();
    // The variable's value now (empty without a table); valid until the table changes.
    const std::u16string& VariableValue(const std::string& name) const;

    std::u16string mSourceText;
    bool mImageValid = false;
    bool mExpansionValid = false;
    std::map<std::string, std::u16string> mVariableCache;
    int mJustify = -1;
    int mValign = -1;
    int mLineSpacing = -1;
    int mHOffset = 0;
    int mWOffset = 0;
    std::u16string mShownText;
    KtTextAttr mAttrs[KtButton::kTextAttrCount];
    int mFps = 0;
    int mVisibleChars = 0;
    bool mOneshot = false;
    std::unique_ptr<Kesto::MemoryImage> mTextImage;
    Kesto::Image* mPicture = nullptr;
};
