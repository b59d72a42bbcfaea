/*
 * Loads the screen's pictures and shows the ones picked for a level: LoadFromXml adds two pictures
 * beyond the base dialog's own, and SelectPicture sets the visibility of ids 0 to 2 from the flags
 * of LoadScreenPictures.
 */
#include "game/screens/KtBoard_LoadScreen.h"

#include "game/screens/LoadScreenPictures.h"
#include "game/ui/KtTexture.h"

#include <cstring>

KtBoard_LoadScreen::KtBoard_LoadScreen(const KtUiServices* services, XmlNode root)
    : KtDialog(nullptr, services)
{
    LoadByName(root, "load_screen");
}

void KtBoard_LoadScreen::LoadFromXml(XmlNode element)
{
    KtDialog::LoadFromXml(element);
    TextureLibrary* library = GetServices().textures;
    if (!library)
        return;
    const char* ids[] = {"normal2", "normal3"};
    for (int i = 0; i < 2; ++i) {
        for (XmlNode child : element.children("texture")) {
            if (std::strcmp(child.attribute("id").value(), ids[i]) != 0)
                continue;
            auto* texture = new KtTexture();
            texture->LoadFromXml(child, mWidth, mHeight, *library);
            // The shift by one leaves id 0 alone: "normal2" goes to id 1, "normal3" to id 2. The
            // first child with a matching id wins, and an id without a match stays unregistered,
            // so GetPicture gives null for it.
            SetTexture(i + 1, texture);
            break;
        }
    }
}

KtTexture* KtBoard_LoadScreen::GetPicture(int id) const
{
    auto found = GetTextures().find(id);
    return found == GetTextures().end() ? nullptr : found->second;
}

void KtBoard_LoadScreen::SelectPicture(int picture, int level)
{
    const std::array<bool, 3> shown = LoadScreenPictures(picture, level);
    for (int id = 0; id < 3; ++id) {
        if (KtTexture* texture = GetPicture(id))
            texture->SetVisible(shown[static_cast<size_t>(id)]);
    }
    Show();
}
