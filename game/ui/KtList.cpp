/*
 * Keeps the lines, a selection and a top row, and draws the rows from the top row on into a cached
 * image. The setters, a press and a moved scroll bar clear mTextValid; the next Draw then renders
 * the rows again. Where there is a scroll bar, its position rules: Update copies it into the top
 * row, so code that scrolls the list has to set the bar. AddLine and Clear go through Resize,
 * which works out the scroll range and returns to the top.
 */
#include "game/ui/KtList.h"

#include "engine/fonts/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/shell/GameLog.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/KtControlGeometry.h"
#include "game/ui/KtControlXml.h"
#include "game/ui/KtLabelImage.h"
#include "game/ui/KtScrollBar.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Without "sel_color" the selected line lies on a translucent dark bar, readable on light and dark
// backgrounds alike.
constexpr uint32_t kDefaultSelectionColor = 0x50000000u;

// The text image is never made larger than this many pixels: a list from bad data could ask for
// gigabytes. Such a list draws no lines.
constexpr int64_t kMaxTextImagePixels = int64_t(2048) * 2048;

} // namespace

KtList::KtList(KtCandyWidget* candyParent, const KtUiServices* services)
    : KtCandyWidget(candyParent, services)
{}

KtList::~KtList() = default;

bool KtList::LoadFromXml(XmlNode element, const KtUiServices& services)
{
    // The line height comes first: the list's Resize needs it.
    XmlGetAttrIntSigned(element, "line_spacing", mLineHeight);
    XmlGetAttrIntSigned(element, "left", mLeft);
    mSelectionColor = Kesto::ColorRgba(kDefaultSelectionColor);
    KtControlXml::ReadHexColor(element, "sel_color", mSelectionColor);
    // Resize reads this flag: without a positive line height it gives the bar a range of 0 instead
    // of working one out.
    mUsable = mLineHeight > 0;
    LoadAttributes(element);

    if (const XmlNode scroll = element.find_child_by_attribute("element", "name", "scroll")) {
        auto* bar = new KtScrollBar(this);
        bar->LoadFromXml(scroll, services);
        AddNamedChild("scroll", bar);
        mScrollBar = bar;
        // The layout places the bar's buttons, which exist only after the bar's own loading. A bar
        // that failed to load is still kept and sized.
        LayOutScrollBar();
    }

    static const char* const kAttrIds[kTextAttrCount] = {"shadow", "stroke", "normal"};
    for (XmlNode child = element.child("textattr"); child; child = child.next_sibling("textattr")) {
        char id[128] = {};
        XmlGetAttr(child, "id", id, sizeof(id));
        for (int index = 0; index < kTextAttrCount; ++index)
            if (std::strcmp(id, kAttrIds[index]) == 0) {
                const KtTextAttr attr = KtReadTextAttr(child, services);
                SetTextAttr(index, attr.font, attr.color, attr.disabledColor);
            }
    }

    TextureLibrary& library = KtControlXml::Textures(services);
    for (XmlNode child = element.child("texture"); child; child = child.next_sibling("texture")) {
        char id[128] = {};
        XmlGetAttr(child, "id", id, sizeof(id));
        if (std::strcmp(id, "normal") == 0 || std::strcmp(id, "disabled") == 0) {
            auto* texture = new KtTexture();
            texture->LoadFromXml(child, mWidth, mHeight, library);
            // Update looks up these ids, 0 and 1, to show one background or the other.
            SetTexture(std::strcmp(id, "normal") == 0 ? 0 : 1, texture);
        } else if (std::strcmp(id, "check") == 0) {
            LoadCheckTexture(child, services);
        }
    }

    // Gives the new bar its range and puts it at position 0.
    Resize(mStoredRect.mX, mStoredRect.mY, mStoredRect.mWidth, mStoredRect.mHeight);

    std::string missing;
    for (int index = 0; index < kTextAttrCount; ++index)
        if (!mAttrs[index].font)
            missing += missing.empty() ? kAttrIds[index] : std::string(", ") + kAttrIds[index];
    // A bad line height takes precedence, so the log then says nothing of missing fonts.
    if (mLineHeight <= 0 || !missing.empty()) {
        mUsable = false;
        const std::string name = KtControlXml::NameOf(element);
        if (mLineHeight <= 0)
            Log("ERROR: list \"%s\": line_spacing %d is not positive; the list shows no lines", name.c_str(),
                mLineHeight);
        else
            Log("ERROR: list \"%s\" has no font for %s; the list shows no lines", name.c_str(),
                missing.c_str());
        return false;
    }
    return true;
}

void KtList::LoadCheckTexture(XmlNode element, const KtUiServices& services)
{
    char id[128] = {};
    XmlGetAttr(element, "texture", id, sizeof(id));
    KtImageHandle handle = KtControlXml::Textures(services).GetHandle(id);
    mCheck.Reset(handle);
    mCheck.LockFrames();
    int imageWidth = 0;
    int imageHeight = 0;
    // Without a picture the size stays 0 by 0, and a usable source rectangle has to come from the
    // attributes.
    if (!mCheck.GetFrames().empty() && mCheck.GetFrames()[0].GetDesc()) {
        const Kesto::IntRect size = mCheck.GetFrames()[0].GetDesc()->GetRect();
        imageWidth = size.mWidth;
        imageHeight = size.mHeight;
    }
    int u = 0;
    int v = 0;
    XmlGetAttrIntSigned(element, "u", u);
    XmlGetAttrIntSigned(element, "v", v);
    // By default the source is what lies right of and below (u, v): a 64 by 32 picture with u 16
    // and v 0 gives 48 by 32. The attributes read next replace either value.
    int width = imageWidth - u;
    int height = imageHeight - v;
    XmlGetAttrIntSigned(element, "width", width);
    XmlGetAttrIntSigned(element, "height", height);
    mCheck.SetSourceRect(Kesto::IntRect(u, v, width, height));
}

void KtList::LayOutScrollBar()
{
    KtScrollBar& bar = *mScrollBar;
    const int barWidth = bar.mWidth;
    bar.Resize(mWidth - barWidth, 0, barWidth, mHeight);
    // A list 200 wide with a bar of 16 and a left margin of 4 has 180 for text. RenderLines adds
    // the margin back, so the selection ends at 184, where the bar begins.
    mTextWidth = mWidth - barWidth - mLeft;
    KtButton* up = bar.GetUpButton();
    KtButton* down = bar.GetDownButton();
    KtButton* thumb = bar.GetThumb();
    if (!up || !down || !thumb)
        return;
    up->Move(0, 0);
    down->Move(0, mHeight - down->mHeight);
    // The track holds positions of the thumb's top edge. With height 200, buttons 16 high and a
    // thumb of 20 it runs from 16 to 164, where the thumb's lower edge meets the down button at
    // 184.
    bar.SetThumbTrack(KtControlGeometry::Point{0, up->mHeight},
                      KtControlGeometry::Point{0, mHeight - down->mHeight - thumb->mHeight});
}

void KtList::SetTextAttr(int index, Kesto::Font* font, const Kesto::ColorRgba& color,
                         const Kesto::ColorRgba& disabledColor)
{
    if (index < 0 || index >= kTextAttrCount)
        return;
    mAttrs[index].font = font;
    mAttrs[index].color = color;
    mAttrs[index].disabledColor = disabledColor;
    mTextValid = false;
}

void KtList::SetBackgroundImage(const KtImageHandle& image)
{
    for (KtTexture& texture : mSpare)
        texture.Reset(image);
}

void KtList::AddLine(const std::u16string& line)
{
    // The line has to be in the list before Resize, which derives the scroll range from the number
    // of lines.
    mLines.push_back(line);
    Resize(mStoredRect.mX, mStoredRect.mY, mStoredRect.mWidth, mStoredRect.mHeight);
    mTextValid = false;
}

void KtList::Clear()
{
    // The selected and checked indexes keep their values. Rows that do not exist are not drawn,
    // but the marks return once the list has enough lines again.
    mLines.clear();
    Resize(mStoredRect.mX, mStoredRect.mY, mStoredRect.mWidth, mStoredRect.mHeight);
    mTextValid = false;
}

void KtList::SetCheckedLine(int index)
{
    mCheckedLine = index;
    // The check picture moves with the next drawing.
    mTextValid = false;
}

void KtList::SetSelected(int index)
{
    mSelected = index;
    mTextValid = false;
    if (!mScrollBar)
        return;
    // Only the bar moves here; the top row follows in the next Update. The line count and visible
    // lines must be current, so add the lines before selecting one.
    mScrollBar->SetPosition(KtControlGeometry::ListPositionForSelection(
        index, mScrollBar->GetPosition(), mVisibleLines, mScrollBar->GetRange(), int(mLines.size())));
}

void KtList::Resize(int x, int y, int width, int height)
{
    mVisibleLines = KtControlGeometry::ListVisibleLines(height, mLineHeight);
    KtCandyWidget::Resize(x, y, width, height);
    mTopLine = 0;
    if (mScrollBar) {
        // The range uses the stored height, so the base class's Resize has to come first.
        const int range = mUsable ? KtControlGeometry::ListScrollRange(int(mLines.size()), mVisibleLines,
                                                                       mLineHeight, mStoredRect.mHeight)
                                  : 0;
        mScrollBar->SetRange(range);
        mScrollBar->SetPosition(0);
    }
    // Without an image the next Draw makes a new one and renders the lines, even if the size is
    // the same.
    mTextImage.reset();
}

void KtList::MouseDown(int x, int y, int button, int clickCount)
{
    if (!mUsable || y < 0)
        return;
    if (const auto row = KtControlGeometry::ListRowAt(y, mLineHeight, mTopLine, int(mLines.size())))
        mSelected = *row;
    // Tests the current selection even when the press hit no row. One press scrolls by one row at
    // most.
    if (KtControlGeometry::ListRowCutOff(mSelected, mTopLine, mLineHeight, mStoredRect.mHeight)) {
        ++mTopLine;
        // Update takes the top row from the bar, so without this the next update would undo the
        // step.
        if (mScrollBar)
            mScrollBar->SetPosition(mTopLine);
    }
    mTextValid = false;
}

KtTexture* KtList::TextureOfId(int id) const
{
    const auto found = mTextures.find(id);
    return found == mTextures.end() ? nullptr : found->second;
}

void KtList::Update()
{
    if (mScrollBar) {
        const int position = mScrollBar->GetPosition();
        // Compares the position before the clamp. With range 5, a position of 6 shows top row 5;
        // once the bar has corrected itself to 5, the difference makes the list render once more.
        if (position != mLastPosition) {
            mTextValid = false;
            mLastPosition = position;
        }
        // The bar clamps its position in its own update, after this one.
        mTopLine = std::clamp(position, 0, std::max(mScrollBar->GetRange(), 0));
    }
    KtTexture* normal = TextureOfId(0);
    KtTexture* disabled = TextureOfId(1);
    // A disabled list whose disabled background is absent or empty goes on showing the normal one.
    const bool showDisabled = mDisabled && disabled && !disabled->IsEmpty();
    if (normal)
        normal->SetVisible(!showDisabled);
    if (disabled)
        disabled->SetVisible(showDisabled);
    KtCandyWidget::Update();
}

void KtList::RenderLines()
{
    Kesto::MemoryImage& image = *mTextImage;
    image.ClearAll();
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    Kesto::Graphics g(&image);
    const int count = int(mLines.size());
    int y = 0;
    // A row that starts inside the image is drawn even if it does not fit: with height 50 and
    // lines of 20, rows start at 0, 20 and 40, and the image cuts the last. A negative top row
    // draws nothing.
    for (int row = mTopLine; row >= 0 && row < count && y < height; ++row, y += mLineHeight) {
        if (row == mSelected) {
            // The bar is filled before the check picture and the text, which would otherwise be
            // covered by it.
            g.SetColor(mSelectionColor);
            g.FillRect(0, y, mTextWidth + mLeft, mLineHeight);
        }
        if (row == mCheckedLine) {
            const Kesto::IntRect& source = mCheck.GetSourceRect();
            // Centred in the row: a picture 12 high in a line of 20 starts 4 below the row's top.
            mCheck.DrawStretched(
                g, Kesto::IntRect(0, y + (mLineHeight - source.mHeight) / 2, source.mWidth, source.mHeight));
        }
        for (const KtTextAttr& attr : mAttrs) {
            if (!attr.font)
                continue;
            g.SetColor(mDisabled ? attr.disabledColor : attr.color);
            g.SetFont(attr.font);
            g.SetClipRect(0, 0, width, height);
            g.DrawString(mLines[size_t(row)], mLeft,
                         y + (mLineHeight - attr.font->GetHeight()) / 2 + attr.font->GetAscent());
        }
        // The next row would start beyond the int range: stop here.
        if (y > height - mLineHeight)
            break;
    }
}

void KtList::Draw(Kesto::Graphics* g)
{
    const float alpha = PrepareColor(g);
    KtCandyWidget::Draw(g);
    const int width = mStoredRect.mWidth;
    const int height = mStoredRect.mHeight;
    // The product is taken in 64 bits, as two large int sizes could overflow before the
    // comparison. Exactly 2048 by 2048 is still allowed.
    if (mUsable && width > 0 && height > 0 && int64_t(width) * height <= kMaxTextImagePixels) {
        // A new image holds no lines yet, whatever the flag said about the old one.
        if (KtEnsureLabelImage(mTextImage, width, height))
            mTextValid = false;
        if (!mTextValid) {
            mTextValid = true;
            RenderLines();
        }
        // The base class has drawn with this context since the first call, and the text image is
        // drawn in the context's colour, so the colour is set again.
        PrepareColor(g);
        const Kesto::Matrix3 matrix = ComputeShiftedTransform();
        KtDrawLabelImage(*g, *mTextImage, matrix, ClipToScreen(ComputeScreenRect(matrix)));
    }
    DrawDeveloperOutline(g, alpha);
}

void KtList::Activate()
{
    // The textures locked here are unlocked in Deactivate; a texture added to one has to be added
    // to the other.
    KtCandyWidget::Activate();
    for (KtTexture& texture : mSpare)
        texture.LockFrames();
    mCheck.LockFrames();
}

void KtList::Deactivate()
{
    KtCandyWidget::Deactivate();
    for (KtTexture& texture : mSpare)
        texture.UnlockFrames();
    mCheck.UnlockFrames();
    mTextImage.reset();
}

std::string KtList::DescribeState() const
{
    return "selected=" + std::to_string(mSelected);
}
