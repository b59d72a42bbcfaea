// The factory table of dialog control types. A control built from its candy parent alone and
// loaded with LoadFromXml(element, services) takes one line: {"type", Create<Class>}.

#include "game/ui/KtControlFactory.h"

#include "game/ui/KtAnim.h"
#include "game/ui/KtBar.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtCheckBox.h"
#include "game/ui/KtDialog.h"
#include "game/ui/KtEditWidget.h"
#include "game/ui/KtList.h"
#include "game/ui/KtScrollBar.h"
#include "game/ui/KtSlider.h"
#include "game/ui/KtText.h"
#include "game/ui/KtTutorialDialog.h"

#include <cstring>

namespace {

template <typename Control> KtCandyWidget* Create(KtDialog& dialog, XmlNode element)
{
    auto* control = new Control(&dialog);
    control->LoadFromXml(element, dialog.GetServices());
    return control;
}

template <typename Dialog> KtCandyWidget* CreateDialog(KtDialog& dialog, XmlNode element)
{
    auto* nested = new Dialog(&dialog);
    nested->LoadFromXml(element);
    return nested;
}

// The dialog listens to its buttons; each button gets an id of its own for the routing.
KtCandyWidget* CreateButton(KtDialog& dialog, XmlNode element)
{
    auto* button = new KtButton(&dialog, 0, &dialog);
    button->SetId(KtButton::NewId());
    button->LoadFromXml(element, dialog.GetServices());
    return button;
}

struct ControlType
{
    const char* name;
    KtControlCreator create;
};

const ControlType kControlTypes[] = {
    {"ktbutton", CreateButton},
    {"kttext", Create<KtText>},
    {"ktdialog", CreateDialog<KtDialog>},
    {"kttutorial", CreateDialog<KtTutorialDialog>},
    {"ktbar", Create<KtBar>},
    {"ktlist", Create<KtList>},
    {"ktscroll", Create<KtScrollBar>},
    {"ktcheckbox", Create<KtCheckBox>},
    {"ktslider", Create<KtSlider>},
    {"ktanim", Create<KtAnim>},
    {"ktedit", Create<KtEditWidget>},
};

} // namespace

KtControlCreator FindControlCreator(const std::string& type)
{
    for (const ControlType& entry : kControlTypes)
        if (type == entry.name)
            return entry.create;
    return nullptr;
}
