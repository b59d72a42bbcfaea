#pragma once

// The push button of the game's dialogs ("ktbutton"): four state textures (0 normal, 1 over,
// 2 down, 3 disabled), a localised word-wrapped label drawn in up to four layered text
// attributes (0 shadow, 1 stroke, 2 normal, 3 gradient) from a cached image, hover and click
// sounds, the "active" cursor while the mouse is over it, and a listener that hears every mouse
// event with the button's id. While the button or a candy ancestor runs its hide effect (its
// screen fades out) it takes no click: no press, no sound, no depress.

#include "engine/app/ButtonListener.h"
#include "engine/core/ColorRgba.h"
#include "game/ui/KtCandyWidget.h"

#include <memory>
#include <string>

namespace Kesto {
class Font;
class MemoryImage;
} // namespace Kesto
class KtImageHandle;

// One text attribute of a button or a text: a font (none: not drawn) and its colours.
struct KtTextAttr
{
    Kesto::Font* font = nullptr;
    Kesto::ColorRgba color{0, 0, 0, 255};
    Kesto::ColorRgba hoverColor{0, 0, 0, 255};
    Kesto::ColorRgba disabledColor{0, 0, 0, 255};
};

// The index of a "textattr" id ("shadow", "stroke", "normal", "gradient"), or -1.
int KtTextAttrIndex(const char* id);
// Reads a "textattr" element: "color", "hcolor" and "dcolor" as hexadecimal 0xAARRGGBB ("hcolor"
// and "dcolor" default to "color") and "font" from the services' fonts.
KtTextAttr KtReadTextAttr(XmlNode element, const KtUiServices& services);

class KtButton : public KtCandyWidget
{
public:
    static constexpr int kTextAttrCount = 4;

    KtButton(KtCandyWidget* candyParent, int id, Kesto::ButtonListener* listener);
    ~KtButton() override;

    // A new id, different from every other one handed out in this process.
    static int NewId();

    virtual void LoadFromXml(XmlNode element, const KtUiServices& services);
    virtual void SetTextAttr(int index, Kesto::Font* font, const Kesto::ColorRgba& color,
                             const Kesto::ColorRgba& hoverColor, const Kesto::ColorRgba& disabledColor);
    virtual void SetImageAll(const KtImageHandle& image);
    virtual void SetStateImage(const KtImageHandle& image, int state);
    virtual void SetLabel(const std::u16string& label);
    virtual void SetId(int id) { mId = id; }

    void Update() override;
    void Draw(Kesto::Graphics* g) override;
    // The label is drawn in the disabled colour while disabled: a change redraws it.
    void SetDisabled(bool disabled) override;
    void Deactivate() override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseUpAt(int x, int y) override {}

    int GetId() const { return mId; }
    const std::u16string& GetLabel() const { return mLabel; }
    const KtTextAttr& GetTextAttr(int index) const { return mAttrs[index]; }
    Kesto::ButtonListener* GetListener() const { return mListener; }
    // The cached label image (null until drawn, and after the button is hidden).
    Kesto::MemoryImage* GetLabelImage() const { return mLabelImage.get(); }
    const std::string& GetHoverSound() const { return mHoverSound; }
    const std::string& GetClickSound() const { return mClickSound; }

protected:
    bool HashDrawState(DrawStateHash& hash) override;

private:
    void RenderLabel();

    int mId;
    std::u16string mLabel;
    int mLineSpacing = -1;
    int mJustify = 0;
    int mValign = 0;
    bool mLabelValid = false;
    std::string mHoverSound;
    std::string mClickSound;
    KtTextAttr mAttrs[kTextAttrCount];
    Kesto::ButtonListener* mListener;
    std::unique_ptr<Kesto::MemoryImage> mLabelImage;
    int mHOffset = 0;
    int mWOffset = 0;
};
