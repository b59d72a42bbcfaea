#pragma once

// What an effect knows of the object that owns it: the values the effect functions drive on any
// owner (a widget, an item or an item part). Everything else an effect function reaches goes
// through the effect's value slots.

#include <string>

class KtIEffect
{
public:
    virtual void SetAlpha(float alpha) = 0;
    virtual void SetScale(float scale) = 0;
    virtual void SetVisible(bool visible) = 0;
    // The point that scale and rotation keep fixed, in pixels.
    virtual void SetScalePointX(int x) = 0;
    virtual void SetScalePointY(int y) = 0;
    // Pixels added to the owner's position.
    virtual void SetOffsetX(int x) = 0;
    virtual void SetOffsetY(int y) = 0;
    virtual const std::string& GetName() const = 0;

protected:
    ~KtIEffect() = default;
};
