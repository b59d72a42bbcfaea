#pragma once

// What the effect functions reach of a game widget through value slot 6, so that game/effects
// needs nothing of game/ui: its rectangle and size, its rotation, whether the mouse is over it,
// its children by name and, for a text, how many characters show.

#include "engine/core/Rect.h"

#include <string>

class KtIEffect;

class KtIEffectWidget
{
public:
    // The widget as an effect target (alpha, scale, offset...).
    virtual KtIEffect& AsEffectTarget() = 0;
    // The rectangle last given to the widget's resize.
    virtual Kesto::IntRect GetStoredRect() const = 0;
    // Its current width and height.
    virtual int GetEffectWidth() const = 0;
    virtual int GetEffectHeight() const = 0;
    virtual void SetRotation(float degrees) = 0;
    virtual bool IsMouseOverWidget() const = 0;
    // A child (at any depth) of that name, or null.
    virtual KtIEffectWidget* FindChildWidget(const std::string& name) = 0;
    // A text's length in characters; -1 for a widget that is not a text.
    virtual int GetTextLength() const = 0;
    // Shows the first count characters of a text (nothing for other widgets).
    virtual void SetVisibleChars(int count) = 0;

protected:
    ~KtIEffectWidget() = default;
};
