/*
 * Builds one dialog from two elements, loaded in drawing order.
 */
#include "game/screens/KtBoard_Menu.h"

KtBoard_Menu::KtBoard_Menu(const KtUiServices* services, XmlNode root)
    : KtDialog(nullptr, services)
{
    LoadByName(root, "global_bkg");
    LoadByName(root, "menu_bg");
}
