/*
 * Hides the tutorial dialog on a click if "clickhide" allows it, and calls the tutorial hook, when
 * set, without passing the button's id.
 */
#include "game/ui/KtTutorialDialog.h"

void KtTutorialDialog::LoadFromXml(XmlNode element)
{
    KtDialog::LoadFromXml(element);
    XmlGetAttrBool(element, "clickhide", mClickHides);
}

void KtTutorialDialog::MouseUpAt(int x, int y)
{
    if (mClickHides)
        Hide();
}

void KtTutorialDialog::ButtonDepress(int id)
{
    const KtUiServices& services = GetServices();
    if (services.tutorialButtonClicked)
        services.tutorialButtonClicked();
}
