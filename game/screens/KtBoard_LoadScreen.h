#pragma once
// The screen that covers a level load: one of three cafe pictures ("normal", "normal2",
// "normal3" of the element "load_screen").
#include "game/ui/KtDialog.h"

class KtBoard_LoadScreen : public KtDialog
{
public:
    KtBoard_LoadScreen(const KtUiServices* services, XmlNode root);

    // The dialog, then the second and third picture under ids 1 and 2.
    void LoadFromXml(XmlNode element) override;
    // Shows the picture of the cafe (1 to 3) for the level, then the screen. A picture the
    // element lacks is skipped.
    virtual void SelectPicture(int picture, int level);

    // The texture registered under exactly that id, or null.
    KtTexture* GetPicture(int id) const;
};
