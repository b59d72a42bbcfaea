#pragma once
// The interface through which an engine dialog reports its buttons.
namespace Kesto {

class DialogListener
{
public:
    virtual ~DialogListener() = default;

    virtual void DialogButtonPress(int dialogId, int buttonId) {}
    virtual void DialogButtonDepress(int dialogId, int buttonId) {}
};

} // namespace Kesto
