#pragma once
// Small helpers the screens and the board share: a screen's parts are looked up by name and may
// be missing from a damaged layout, so every step tolerates a null widget.
#include "engine/widgets/Widget.h"
#include "game/ui/KtCandyWidget.h"

#include <string>

// The named child of parent as a T, or null when there is no parent, no such child or one of
// another type.
template <typename T> T* ChildAs(KtCandyWidget* parent, const std::string& name)
{
    return parent ? dynamic_cast<T*>(parent->GetChild(name)) : nullptr;
}

inline void SetVisibleIfAny(Kesto::Widget* widget, bool visible)
{
    if (widget)
        widget->SetVisible(visible);
}

inline void SetDisabledIfAny(Kesto::Widget* widget, bool disabled)
{
    if (widget)
        widget->SetDisabled(disabled);
}

// Key codes the screens answer.
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEscape = 27;
