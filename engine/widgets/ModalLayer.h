#pragma once
// One entry of the widget manager's modal-layer stack: the modal widget that pushed it and
// what the manager had before, so that popping the layer can put it back.
#include "engine/widgets/WidgetFlags.h"

namespace Kesto {

class Widget;

struct ModalLayer
{
    Widget* mWidget = nullptr;
    Widget* mPreviousModalBase = nullptr;
    Widget* mPreviousFocus = nullptr;
    FlagsModifier mPreviousBelowModalModifier;
};

} // namespace Kesto
