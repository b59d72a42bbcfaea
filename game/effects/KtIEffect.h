#pragma once

// What an effect knows of the object that owns it: the handful of values the effect functions
// drive on any owner (a widget, an item or an item part). Everything else an effect function
// reaches goes through the effect's value slots.
class KtIEffect
{
public:
    virtual ~KtIEffect() = default;

    virtual void SetAlpha(float alpha) = 0;
    virtual void SetScale(float scale) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetOffsetX(int x) = 0;
    virtual void SetOffsetY(int y) = 0;
};
