/*
 * LoggingWidget turns input and focus calls into short text entries led by its own name. Several
 * widgets can write to one EventLog, so a test checks the order of events across them by comparing
 * a single vector. Updates are not logged but can run a hook, and drawing is logged only on
 * request. ClearDirty is called between setting up and the change under test.
 */
#pragma once
// Widgets that write what happens to them into a shared log, and a manager fixture.
#include "engine/graphics/Graphics.h"
#include "engine/widgets/Widget.h"
#include "engine/widgets/WidgetManager.h"

#include <functional>
#include <string>
#include <vector>

namespace Kesto::WidgetTesting {

using EventLog = std::vector<std::string>;

class LoggingWidget : public Widget
{
public:
    // Sets the rectangle fields directly, not through Resize, so building a widget marks nothing
    // dirty. The log is not owned and may be null; otherwise it must outlive the calls made on the
    // widget.
    LoggingWidget(std::string name, EventLog* log, IntRect rect = IntRect())
        : mName(std::move(name)), mLog(log)
    {
        mX = rect.mX;
        mY = rect.mY;
        mWidth = rect.mWidth;
        mHeight = rect.mHeight;
    }

    void Update() override
    {
        Widget::Update();
        if (mOnUpdate) {
            mOnUpdate(this);
        }
    }
    void GotFocus() override
    {
        Widget::GotFocus();
        Log("GotFocus");
    }
    void LostFocus() override
    {
        Widget::LostFocus();
        Log("LostFocus");
    }
    void KeyChar(char16_t ch) override { Log("KeyChar " + std::to_string(int(ch))); }
    void KeyDown(int key) override
    {
        // Logged before the base call, so anything the base sets off, such as a focus change,
        // appears after the key that caused it.
        Log("KeyDown " + std::to_string(key));
        Widget::KeyDown(key);
    }
    void KeyUp(int key) override { Log("KeyUp " + std::to_string(key)); }
    void MouseEnter() override { Log("Enter"); }
    void MouseLeave() override { Log("Leave"); }
    void MouseMove(int x, int y) override { Log("Move " + Pos(x, y)); }
    void MouseDown(int x, int y, int button, int count) override
    {
        Log("Down " + Pos(x, y) + " b" + std::to_string(button) + " c" + std::to_string(count));
    }
    void MouseUp(int x, int y, int button, int count) override
    {
        Log("Up " + Pos(x, y) + " b" + std::to_string(button) + " c" + std::to_string(count));
    }
    void MouseDrag(int x, int y) override { Log("Drag " + Pos(x, y)); }
    void MouseWheel(int delta) override { Log("Wheel " + std::to_string(delta)); }
    // Without a hook each point counts as visible; a hook returning true makes the widget refuse
    // that point.
    bool IsPointVisible(int x, int y) override { return !mRefuses || !mRefuses(x, y); }
    void Draw(Graphics* g) override
    {
        // The default fill has alpha 0 and draws nothing. mFillTransparent forces the FillRect
        // call even then, for tests that need the call itself.
        if (mFill.mAlpha != 0 || mFillTransparent) {
            g->SetColor(mFill);
            g->FillRect(0, 0, mWidth, mHeight);
        }
        if (mDrawLog) {
            Log("Draw");
        }
    }

    std::string mName;
    EventLog* mLog;
    std::function<void(LoggingWidget*)> mOnUpdate;
    std::function<bool(int, int)> mRefuses;
    ColorRgba mFill{0, 0, 0, 0};
    bool mFillTransparent = false;
    bool mDrawLog = false;

private:
    static std::string Pos(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    void Log(const std::string& what)
    {
        if (mLog != nullptr) {
            mLog->push_back(mName + " " + what);
        }
    }
};

// Clears the dirty flags the way a repaint would, so a test sees only its own marking.
inline void ClearDirty(WidgetContainer& node)
{
    // Walks the whole tree below the node, clearing the node's own flag first.
    node.mDirty = false;
    for (Widget* child : node.GetChildren()) {
        ClearDirty(*child);
    }
}

} // namespace Kesto::WidgetTesting
