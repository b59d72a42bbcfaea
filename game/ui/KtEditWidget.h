#pragma once

// The one-line text field of the game's dialogs ("ktedit"), where the player types a profile
// name: a short text with a caret and a selection, set by keys, drags and double clicks; cut,
// copy and paste through the system clipboard, a one-step undo, word-wise moves and a blinking
// caret. Enter and Escape also go to the dialog two levels up the widget tree. The field draws at
// its place in the widget tree, not through the candy transform. Without a "normal" text
// attribute font it cannot measure text and accepts nothing.

#include "engine/core/ColorRgba.h"
#include "game/ui/EditFieldModel.h"
#include "game/ui/KtCandyWidget.h"
#include "game/ui/KtTexture.h"

#include <memory>
#include <string>

namespace Kesto {
class Font;
class MemoryImage;
} // namespace Kesto
class KtImageHandle;

class KtEditWidget : public KtCandyWidget
{
public:
    // Text attributes: 0 "shadow", 1 "stroke", 2 "normal".
    static constexpr int kTextAttrCount = 3;
    static constexpr int kNormalAttr = 2;

    explicit KtEditWidget(KtCandyWidget* candyParent, const KtUiServices* services = nullptr);
    ~KtEditWidget() override;

    // One editing step: a key (character 0) or a character (key 0).
    virtual void ProcessKey(int key, char16_t character);
    virtual void SelectWord();
    // The common attributes, "hilite_color", the "textattr" children "normal", "stroke",
    // "shadow" and the "texture" children "normal" and "disabled".
    virtual void LoadFromXml(XmlNode element, const KtUiServices& services);
    // state 0 the normal background, 1 the disabled one; others are ignored.
    virtual void SetStateImage(int state, const KtImageHandle& image, const Kesto::IntRect& source);
    virtual void SetImageAll(const KtImageHandle& image);
    virtual void SetTextAttr(int index, Kesto::Font* font, const Kesto::ColorRgba& color,
                             const Kesto::ColorRgba& highlightColor);
    // The whole text selected, so typing replaces it.
    virtual void SetText(const std::u16string& text, bool resetScroll);
    static bool IsWordChar(char16_t character) { return EditFieldModel::IsWordChar(character); }
    virtual int CharIndexAtX(int x, int y);
    virtual void ScrollToCaret(bool bigStep);

    // ---- Engine and candy widget -----------------------------------------------------------------
    void Update() override;
    void Draw(Kesto::Graphics* g) override;
    void MarkDirty() override;
    void Resize(int x, int y, int width, int height) override;
    bool WantsFocus() override { return true; }
    void GotFocus() override;
    void LostFocus() override;
    void KeyChar(char16_t character) override;
    void KeyDown(int key) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;
    void MouseUpAt(int x, int y) override {}
    void Activate() override;
    void Deactivate() override;
    void BeforeShow() override {}
    void BeforeHide() override {}
    // text="..." in UTF-8, with '"' and '\' escaped by '\'.
    std::string DescribeState() const override;

    // -1: no maximum (the main menu sets 12).
    void SetMaxLength(int length) { mModel.SetMaxLength(length); }
    const std::u16string& GetText() const { return mModel.GetText(); }
    const EditFieldModel& GetModel() const { return mModel; }
    Kesto::ColorRgba GetHighlightColor() const { return mHighlightColor; }
    Kesto::Font* GetAttrFont(int index) const { return mAttrs[index].font; }
    const KtTexture& GetBackground(int state) const { return mBackgrounds[state]; }
    // The cached text image (null until drawn, after a key and while hidden).
    Kesto::MemoryImage* GetTextImage() const { return mTextImage.get(); }

protected:
    // The candy state, both backgrounds, the text attributes and what the text image shows:
    // the text, its scroll, caret, selection, the caret's blink and the focus.
    bool HashDrawState(DrawStateHash& hash) override;

private:
    struct TextAttr
    {
        Kesto::Font* font = nullptr;
        Kesto::ColorRgba color{0, 0, 0, 255};
        Kesto::ColorRgba highlightColor{0, 0, 0, 255};
    };

    // The application's clipboard, wide text; nothing without an application.
    class AppClipboard : public EditFieldModel::Clipboard
    {
    public:
        explicit AppClipboard(KtEditWidget& owner) : mOwner(owner) {}
        void Copy(const std::u16string& text) override;
        std::u16string Paste() override;

    private:
        KtEditWidget& mOwner;
    };

    void RenderText();
    void SetCursorMode(const char* mode);

    EditFieldModel mModel;
    AppClipboard mClipboard{*this};
    TextAttr mAttrs[kTextAttrCount];
    Kesto::ColorRgba mHighlightColor{0, 0, 0, 255};
    KtTexture mBackgrounds[2];
    std::unique_ptr<Kesto::MemoryImage> mTextImage;
    bool mTextImageValid = false;
};
