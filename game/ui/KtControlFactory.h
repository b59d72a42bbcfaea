#pragma once

// The control types of "cfg\ui.xml" dialogs: each type name (compared exactly) maps to a creator
// that makes the control with the dialog as its candy parent and loads it from its element.

#include "game/shell/XmlHelpers.h"

#include <string>

class KtCandyWidget;
class KtDialog;

// The new control, loaded and not yet added to the dialog; null when none could be made.
using KtControlCreator = KtCandyWidget* (*)(KtDialog& dialog, XmlNode element);

// The creator of a type, or null for a type that is not in the table.
KtControlCreator FindControlCreator(const std::string& type);
