#pragma once
// The menu background: the backdrop "global_bkg" with the book "menu_bg" on it, loaded into one
// dialog (both backgrounds drawn in that order, the children of both).
#include "game/ui/KtDialog.h"

class KtEngine3;

class KtBoard_Menu : public KtDialog
{
public:
    // The engine is not kept: the backdrop only draws and holds its children.
    KtBoard_Menu(KtEngine3* engine, const KtUiServices* services, XmlNode root);
};
