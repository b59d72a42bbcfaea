/*
 * Holds the shared behaviour of widgets: state, place, input decoding and text drawing. Setters
 * that change the look mark the widget dirty for the next repaint, and those that change what lies
 * under a resting mouse also have the manager look again. Move and ResizeToRect go through the
 * virtual Resize, and the colour lists through the virtual SetColor, so a subclass such as Dialog
 * overrides one method to follow them all.
 */
#include "engine/widgets/Widget.h"

#include "engine/app/KestoAppBase.h"
#include "engine/fonts/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/widgets/WidgetManager.h"

#include <algorithm>
#include <cstdlib>

namespace Kesto {

namespace {

constexpr int kKeyTab = 0x09;
constexpr int kKeyShift = 0x10;

// Puts the context's colour-code switch back when a text call returns.
class ColorCodesOn
{
public:
    explicit ColorCodesOn(Graphics* g) : mGraphics(g), mWas(g->mWriteColoredString)
    {
        g->mWriteColoredString = true;
    }
    ~ColorCodesOn() { mGraphics->mWriteColoredString = mWas; }
    // A copy would write the saved switch back a second time, at the end of its own life.
    ColorCodesOn(const ColorCodesOn&) = delete;
    ColorCodesOn& operator=(const ColorCodesOn&) = delete;

private:
    Graphics* mGraphics;
    bool mWas;
};

} // namespace

// ---- State ---------------------------------------------------------------------------------

void Widget::SetVisible(bool visible)
{
    if (mVisible == visible) {
        return;
    }
    mVisible = visible;
    if (visible) {
        MarkDirty();
    } else {
        // What lay below shows again.
        MarkDirtyFull();
    }
    // The mouse may be resting where the widget appeared or vanished, and no movement would report
    // that.
    if (mManager != nullptr) {
        mManager->RecheckMouse();
    }
}

void Widget::SetColor(int index, const ColorRgba& color)
{
    if (index < 0) {
        return;
    }
    // Setting entry 3 of an empty table also creates entries 0 to 2, in opaque black. A negative
    // index is ignored.
    if (mColors.size() < size_t(index) + 1) {
        mColors.resize(size_t(index) + 1, ColorRgba(0, 0, 0, 255));
    }
    mColors[size_t(index)] = color;
    MarkDirty();
}

void Widget::SetColorsRgb(const int (*rows)[3], int count)
{
    // Cleared first, so that a shorter list leaves no entries of the old one behind.
    mColors.clear();
    for (int i = 0; i < count; ++i) {
        SetColor(i, ColorRgba(rows[i][0], rows[i][1], rows[i][2], 255));
    }
    // SetColor marks the widget for each row, but with a count of 0 this is the only mark for the
    // emptied table.
    MarkDirty();
}

void Widget::SetColorsRgba(const int (*rows)[4], int count)
{
    mColors.clear();
    for (int i = 0; i < count; ++i) {
        SetColor(i, ColorRgba(rows[i][0], rows[i][1], rows[i][2], rows[i][3]));
    }
    MarkDirty();
}

ColorRgba Widget::GetColor(int index) const
{
    return GetColorOr(index, ColorRgba(0, 0, 0, 255));
}

ColorRgba Widget::GetColorOr(int index, const ColorRgba& fallback) const
{
    if (index < 0 || size_t(index) >= mColors.size()) {
        return fallback;
    }
    return mColors[size_t(index)];
}

void Widget::SetDisabled(bool disabled)
{
    if (mDisabled == disabled) {
        return;
    }
    mDisabled = disabled;
    if (disabled && mManager != nullptr) {
        mManager->ForgetWidget(this);
    }
    MarkDirty();
    // Repeats the last mouse position, so a widget enabled under a resting mouse reacts without
    // waiting for a movement.
    if (!disabled && mManager != nullptr && ContainsPoint(mManager->mLastMouseX, mManager->mLastMouseY)) {
        mManager->MousePosition(mManager->mLastMouseX, mManager->mLastMouseY);
    }
}

void Widget::ShowHandCursor(bool on)
{
    if (mManager != nullptr && mManager->mApp != nullptr) {
        mManager->mApp->SetCursorNumber(on ? 1 : 0);
    }
}

void Widget::ResizeToRect(const IntRect& rect)
{
    Resize(rect.mX, rect.mY, rect.mWidth, rect.mHeight);
}

void Widget::Resize(int x, int y, int width, int height)
{
    if (x == mX && y == mY && width == mWidth && height == mHeight) {
        return;
    }
    // Marks this widget and what it covered at its old place.
    MarkDirtyFull();
    // The full mark above has to come before these assignments; afterwards the old rectangle is
    // lost and its area would not be repainted.
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
    // And what lies over it at the new place: the widget is dirty already, so the ordinary
    // marking would stop at once. A see-through widget also repaints what now lies below it.
    if (mParent != nullptr) {
        if (mHasAlpha) {
            mParent->MarkChildDirtyFull(this);
        } else {
            mParent->MarkChildrenOverDirty(this);
        }
    }
    if (mManager != nullptr) {
        mManager->RecheckMouse();
    }
}

void Widget::Move(int x, int y)
{
    Resize(x, y, mWidth, mHeight);
}

// ---- Input -----------------------------------------------------------------------------------

void Widget::KeyDown(int key)
{
    if (key != kKeyTab || mManager == nullptr) {
        return;
    }
    // A missing link leaves the focus where it is.
    Widget* target = mManager->mKeyDown[kKeyShift] ? mTabPrevious : mTabNext;
    if (target != nullptr) {
        mManager->SetFocus(target);
    }
}

// The 3 has to be tested first, or it would pass as a left press with a click count of 3. A code
// of -2 becomes button 1 with count 2.
void Widget::MouseDownEncoded(int x, int y, int codedCount)
{
    if (codedCount == 3) {
        MouseDown(x, y, 2, 1);
    } else if (codedCount < 0) {
        MouseDown(x, y, 1, -codedCount);
    } else {
        MouseDown(x, y, 0, codedCount);
    }
}

void Widget::MouseUpEncoded(int x, int y, int codedCount)
{
    // Called for every button, and before the MouseUp that names it.
    MouseUpAt(x, y);
    if (codedCount == 3) {
        MouseUp(x, y, 2, 1);
    } else if (codedCount < 0) {
        MouseUp(x, y, 1, -codedCount);
    } else {
        MouseUp(x, y, 0, codedCount);
    }
}

// ---- Geometry ------------------------------------------------------------------------------

bool Widget::ContainsPoint(int x, int y)
{
    return GetRect().Contains(x, y);
}

IntRect Widget::GetInsetRect()
{
    return IntRect(mX + mInsetLeft, mY + mInsetTop, mWidth - mInsetLeft - mInsetRight,
                   mHeight - mInsetTop - mInsetBottom);
}

// ---- Text and numbers ----------------------------------------------------------------------

IntRect Widget::WriteCenteredLine(Graphics* g, int y, const std::u16string& text)
{
    Font* font = g->GetFont();
    if (font == nullptr) {
        return IntRect();
    }
    const int width = font->StringWidth(text);
    const int x = (mWidth - width) / 2;
    g->DrawString(text, x, y);
    return IntRect(x, y - font->GetAscent(), width, font->GetHeight());
}

IntRect Widget::WriteCenteredLineShadowed(Graphics* g, int y, const std::u16string& text,
                                          const ColorRgba& color, const ColorRgba& shadowColor, int shadowDx,
                                          int shadowDy)
{
    Font* font = g->GetFont();
    if (font == nullptr) {
        return IntRect();
    }
    const int width = font->StringWidth(text);
    const int x = (mWidth - width) / 2;
    // The shadow goes first so that the text lies over it.
    g->SetColor(shadowColor);
    g->DrawString(text, x + shadowDx, y + shadowDy);
    g->SetColor(color);
    g->DrawString(text, x, y);
    // Covers text and shadow together. For text 50 wide at x 25 with a shadowDx of -2, the
    // rectangle starts at 23 and is 52 wide.
    return IntRect(x + std::min(shadowDx, 0), y + std::min(shadowDy, 0) - font->GetAscent(),
                   width + std::abs(shadowDx), font->GetHeight() + std::abs(shadowDy));
}

int Widget::WriteString(Graphics* g, const std::u16string& text, int x, int y, int width, int justification,
                        bool draw, int offset, int length)
{
    ColorCodesOn codes(g);
    return g->WriteString(text, x, y, width, justification, draw, offset, length, -1);
}

int Widget::WriteWordWrapped(Graphics* g, const IntRect& rect, const std::u16string& text, int lineSpacing,
                             int justification)
{
    ColorCodesOn codes(g);
    return g->WriteWordWrapped(rect, text, lineSpacing, justification, nullptr, -1, nullptr);
}

int Widget::GetWordWrappedHeight(Graphics* g, int width, const std::u16string& text, int lineSpacing)
{
    return g->GetWordWrappedHeight(width, text, lineSpacing, nullptr);
}

// Counts the powers of ten that n reaches: 1000 reaches 10, 100 and 1000, which gives 4 digits.
int Widget::CountDigits(int64_t n)
{
    // Powers of ten are compared in 64 bits and stop before they could overflow.
    int digits = 1;
    for (int64_t power = 10; power <= n; power *= 10) {
        ++digits;
        // The digit is counted before the loop is left, so the largest 64-bit value still gets its
        // 19 digits, while the next multiplication would overflow.
        if (power > INT64_MAX / 10) {
            break;
        }
    }
    return digits;
}

void Widget::WriteNumberFromStrip(Graphics* g, int64_t n, int x, int y, Image* strip, int spacing)
{
    if (strip == nullptr) {
        return;
    }
    if (n < 0) {
        n = 0;
    }
    const int cellWidth = strip->GetWidth() / 10;
    const int height = strip->GetHeight();
    const int digits = CountDigits(n);
    // Becomes the power of ten of the leading digit. For 305 it is 100, and the loop below takes
    // out 3, then 0, then 5.
    int64_t divisor = 1;
    for (int i = 1; i < digits; ++i) {
        divisor *= 10;
    }
    int offset = 0;
    for (int i = 0; i < digits; ++i) {
        const int digit = int((n / divisor) % 10);
        // Each digit gets its own copy of the context. Clipping g itself would narrow the clip
        // further with every digit, and the second cell would already be cut away.
        Graphics cell(*g);
        cell.IntersectClip(x + offset, y, cellWidth, height);
        // The whole strip is shifted left until the wanted cell lies under the clip: with cells 12
        // wide, digit 3 draws it 36 pixels further left.
        cell.DrawImage(strip, x + offset - cellWidth * digit, y);
        offset += cellWidth + spacing;
        // Reaches 0 only after the last digit, when the loop ends, so there is no division by
        // zero.
        divisor /= 10;
    }
}

} // namespace Kesto
