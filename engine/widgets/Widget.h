#pragma once
// The user-interface element: a tree node with visibility, enabled state, focus, mouse-over
// and pressed state, a colour table, hit insets, a hand-cursor flag and tab links, and the
// hooks through which the widget manager delivers input. Most hooks are empty and exist to
// be overridden. All mouse coordinates handed to a widget are in its own coordinates.
#include "engine/core/ColorRgba.h"
#include "engine/core/Rect.h"
#include "engine/widgets/WidgetContainer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kesto {

class Graphics;
class Image;

class Widget : public WidgetContainer
{
public:
    Widget() = default;
    // A widget must have left its parent before it is destroyed.
    ~Widget() override = default;

    void Update() override { ++mUpdateCount; }

    // ---- State -----------------------------------------------------------------------------
    // After the parent moved this widget within its list.
    virtual void OrderChanged() {}
    virtual void SetVisible(bool visible);
    // rows: count rows of four ints red, green, blue, alpha.
    virtual void SetColorsRgba(const int (*rows)[4], int count);
    // rows: count rows of three ints red, green, blue (alpha 255).
    virtual void SetColorsRgb(const int (*rows)[3], int count);
    // Grows the table with opaque black up to index.
    virtual void SetColor(int index, const ColorRgba& color);
    virtual ColorRgba GetColorOr(int index, const ColorRgba& fallback) const;
    // Opaque black outside the table.
    virtual ColorRgba GetColor(int index) const;
    virtual void SetDisabled(bool disabled);
    virtual void ShowHandCursor(bool on);
    virtual void ResizeToRect(const IntRect& rect);
    virtual void Resize(int x, int y, int width, int height);
    virtual void Move(int x, int y);
    virtual bool WantsFocus() { return mWantsFocus; }
    virtual void DrawOverlayPriority(Graphics* g, int priority) { DrawOverlay(g); }
    virtual void DrawOverlay(Graphics* g) {}
    virtual void GotFocus() { mHasFocus = true; }
    virtual void LostFocus() { mHasFocus = false; }

    // ---- Input -------------------------------------------------------------------------------
    virtual void KeyChar(char16_t ch) {}
    // Tab moves the focus along the tab links (Shift+Tab backwards).
    virtual void KeyDown(int key);
    virtual void KeyUp(int key) {}
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    virtual void MouseMove(int x, int y) {}
    // button: 0 left, 1 right, 2 middle; clickCount 1 single, 2 double.
    virtual void MouseDown(int x, int y, int button, int clickCount) {}
    // codedCount: 1 or 2 left, -1 or -2 right, 3 middle.
    virtual void MouseDownEncoded(int x, int y, int codedCount);
    virtual void MouseUp(int x, int y, int button, int clickCount) {}
    virtual void MouseUpEncoded(int x, int y, int codedCount);
    virtual void MouseUpAt(int x, int y) {}
    virtual void MouseDrag(int x, int y) {}
    virtual void MouseWheel(int delta) {}
    // Lets the mouse through transparent parts: false passes the point to widgets below.
    virtual bool IsPointVisible(int x, int y) { return true; }

    // ---- Text and numbers, drawn with the context's font -------------------------------------
    // Centred across the widget with the baseline at y; returns the rectangle drawn on.
    virtual IntRect WriteCenteredLineShadowed(Graphics* g, int y, const std::u16string& text,
                                              const ColorRgba& color, const ColorRgba& shadowColor,
                                              int shadowDx, int shadowDy);
    virtual IntRect WriteCenteredLine(Graphics* g, int y, const std::u16string& text);
    // The context's WriteString with colour codes on for the call.
    virtual int WriteString(Graphics* g, const std::u16string& text, int x, int y, int width,
                            int justification, bool draw = true, int offset = 0, int length = -1);
    virtual int WriteWordWrapped(Graphics* g, const IntRect& rect, const std::u16string& text,
                                 int lineSpacing, int justification);
    virtual int GetWordWrappedHeight(Graphics* g, int width, const std::u16string& text, int lineSpacing);
    // Decimal digits of n; 1 for anything below 10, negative numbers included.
    virtual int CountDigits(int64_t n);
    // Draws n (negative numbers as 0) with a strip of the ten digits in equal cells.
    virtual void WriteNumberFromStrip(Graphics* g, int64_t n, int x, int y, Image* strip, int spacing);

    // ---- Geometry ----------------------------------------------------------------------------
    // In the parent's coordinates.
    virtual bool ContainsPoint(int x, int y);
    // The rectangle shrunk by the insets, in the parent's coordinates: where the widget is hit.
    virtual IntRect GetInsetRect();

    // ---- Fields --------------------------------------------------------------------------------
    bool mVisible = true;
    // The widget itself can be hit; its children are tested regardless.
    bool mMouseVisible = true;
    bool mDisabled = false;
    bool mHasFocus = false;
    // A button went down on it and is still held (kept by the manager).
    bool mIsDown = false;
    // The mouse is over it (kept by the manager).
    bool mIsOver = false;
    // Does not cover its rectangle fully, so it never hides what lies below.
    bool mHasTransparencies = false;
    std::vector<ColorRgba> mColors;
    int32_t mInsetLeft = 0;
    int32_t mInsetTop = 0;
    int32_t mInsetRight = 0;
    int32_t mInsetBottom = 0;
    bool mHandCursor = false;
    bool mWantsFocus = false;
    Widget* mTabPrevious = nullptr;
    Widget* mTabNext = nullptr;
};

} // namespace Kesto
