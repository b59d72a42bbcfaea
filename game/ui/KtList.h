#pragma once

// A column of single-line texts ("ktlist" in ui.xml) with one selected line drawn on a coloured
// bar, one checked line with a check picture, and an optional scroll bar ("scroll") at its right
// edge that the list lays out and follows. A press on a row selects it; a row cut by the bottom
// edge scrolls into view. The lines are rendered into an image of the list's size, redrawn only
// after a change.

#include "engine/core/ColorRgba.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtCandyWidget.h"
#include "game/ui/KtTexture.h"

#include <memory>
#include <string>
#include <vector>

namespace Kesto {
class Font;
class MemoryImage;
} // namespace Kesto
class KtImageHandle;
class KtScrollBar;

class KtList : public KtCandyWidget
{
public:
    static constexpr int kTextAttrCount = 3;

    explicit KtList(KtCandyWidget* candyParent, const KtUiServices* services = nullptr);
    ~KtList() override;

    // Reads a "ktlist" element. False (one ERROR) when the line height is not positive or a text
    // attribute lacks its font: the list then neither draws lines nor takes clicks.
    virtual bool LoadFromXml(XmlNode element, const KtUiServices& services);
    // index 0 shadow, 1 stroke, 2 normal; other indexes are ignored.
    virtual void SetTextAttr(int index, Kesto::Font* font, const Kesto::ColorRgba& color,
                             const Kesto::ColorRgba& disabledColor);
    // Sets the picture of the two spare background textures (held while the list shows).
    virtual void SetBackgroundImage(const KtImageHandle& image);
    // Appends a line and scrolls back to the top.
    virtual void AddLine(const std::u16string& line);
    virtual void Clear();
    // -1 checks no line.
    virtual void SetCheckedLine(int index);
    virtual int GetSelected() const { return mSelected; }
    // Selects the line and scrolls so that it shows.
    virtual void SetSelected(int index);

    void Update() override;
    void Draw(Kesto::Graphics* g) override;
    void Resize(int x, int y, int width, int height) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void Activate() override;
    void Deactivate() override;
    void BeforeShow() override {}
    void BeforeHide() override {}
    std::string DescribeState() const override;

    KtScrollBar* GetScrollBar() const { return mScrollBar; }
    bool IsUsable() const { return mUsable; }
    int GetLineHeight() const { return mLineHeight; }
    int GetTopLine() const { return mTopLine; }
    int GetVisibleLines() const { return mVisibleLines; }
    int GetCheckedLine() const { return mCheckedLine; }
    int GetTextWidth() const { return mTextWidth; }
    int GetLeft() const { return mLeft; }
    const Kesto::ColorRgba& GetSelectionColor() const { return mSelectionColor; }
    const std::vector<std::u16string>& GetLines() const { return mLines; }
    const KtTextAttr& GetTextAttr(int index) const { return mAttrs[index]; }
    KtTexture& GetCheckTexture() { return mCheck; }
    // The rendered lines (null until drawn, and after the list is hidden or resized).
    Kesto::MemoryImage* GetTextImage() const { return mTextImage.get(); }

protected:
    // Not summed up: repainted every time.
    bool HashDrawState(DrawStateHash&) override { return false; }

private:
    // Sizes the scroll bar to the right edge and spreads its buttons over the list's height.
    void LayOutScrollBar();
    void LoadCheckTexture(XmlNode element, const KtUiServices& services);
    void RenderLines();
    // The exact texture of an id (not the next one above it), or null.
    KtTexture* TextureOfId(int id) const;

    KtScrollBar* mScrollBar = nullptr;
    Kesto::ColorRgba mSelectionColor{0, 0, 0, 255};
    int mLineHeight = -1;
    int mTopLine = 0;
    int mLastPosition = 0;
    int mVisibleLines = 0;
    int mSelected = 0;
    bool mTextValid = false;
    KtTextAttr mAttrs[kTextAttrCount];
    KtTexture mSpare[2];
    KtTexture mCheck;
    int mCheckedLine = -1;
    std::unique_ptr<Kesto::MemoryImage> mTextImage;
    std::vector<std::u16string> mLines;
    int mTextWidth = 0;
    int mLeft = 0;
    bool mUsable = true;
};
