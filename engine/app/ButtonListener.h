#pragma once
// The interface through which a button reports to its owner.
namespace Kesto {

class ButtonListener
{
public:
    virtual ~ButtonListener() = default;

    virtual void ButtonPressWithCount(int buttonId, int clickCount) { ButtonPress(buttonId); }
    // A button went down.
    virtual void ButtonPress(int buttonId) {}
    // Released over the pressed button: the click.
    virtual void ButtonDepress(int buttonId) {}
    // Every widget update while held down over the button.
    virtual void ButtonDownTick(int buttonId) {}
    virtual void ButtonMouseEnter(int buttonId) {}
    virtual void ButtonMouseLeave(int buttonId) {}
    virtual void ButtonMouseMove(int buttonId, int x, int y) {}
};

} // namespace Kesto
