#pragma once
// The menu background: the backdrop "global_bkg" with the book "menu_bg" on it, loaded into one
// dialog (both backgrounds drawn in that order, the children of both).
#include "game/ui/KtDialog.h"

class KtBoard_Menu : public KtDialog
{
public:
    // The backdrop only draws and holds its children: it needs nothing of the application.
    KtBoard_Menu(const KtUiServices* services, XmlNode root);
};
