// The application's registry of engine dialogs by id, and the application's part as the
// listener of their buttons.
#include "engine/app/KestoAppBase.h"
#include "engine/widgets/Dialog.h"
#include "engine/widgets/WidgetManager.h"

#include <algorithm>

namespace Kesto {

// Only builds the dialog. It enters the registry and the widget tree when AddDialog is called, as
// ShowDialog does right after.
Dialog* KestoAppBase::MakeDialog(int dialogId, bool modal, const std::u16string& header,
                                 const std::u16string& lines, const std::u16string& footer, int buttonMode)
{
    return new Dialog(nullptr, nullptr, dialogId, modal, header, lines, footer, buttonMode);
}

Dialog* KestoAppBase::ShowDialog(int dialogId, bool modal, const std::u16string& header,
                                 const std::u16string& lines, const std::u16string& footer, int buttonMode)
{
    // An older dialog under this id goes before the new one is built; the removal inside AddDialog
    // then finds nothing for it.
    RemoveDialog(dialogId);
    Dialog* dialog = MakeDialog(dialogId, modal, header, lines, footer, buttonMode);
    AddDialog(dialogId, dialog);
    return dialog;
}

Dialog* KestoAppBase::FindDialog(int dialogId)
{
    auto it = mDialogMap.find(dialogId);
    return it == mDialogMap.end() ? nullptr : it->second;
}

void KestoAppBase::AddDialogWidget(Dialog* dialog)
{
    AddDialog(dialog->mId, dialog);
}

void KestoAppBase::AddDialog(int dialogId, Dialog* dialog)
{
    RemoveDialog(dialogId);
    // A width of 0 marks a dialog nobody has sized yet. It gets half the screen width, centred,
    // with its top a fifth of the way down: on an 800 by 600 screen x is 200, y is 120 and the
    // width is 400. A dialog that already has a width keeps its place.
    if (dialog->mWidth == 0) {
        const int width = mWidth / 2;
        const int height = dialog->GetPreferredHeight(width);
        dialog->Resize((mWidth - width) / 2, mHeight / 5, width, height);
    }
    mDialogMap[dialogId] = dialog;
    mDialogList.push_back(dialog);

    WidgetManager* manager = WidgetManager::OfApp(this);
    if (manager)
        manager->AddChild(dialog);
    // OnModalOpened runs even without a widget manager, and RemoveDialogFull calls OnModalClosed
    // under the same condition, so the two stay paired.
    if (dialog->IsModal()) {
        if (manager)
            manager->PushModalLayer(dialog);
        OnModalOpened();
    }
}

void KestoAppBase::RemoveDialogWidget(Dialog* dialog)
{
    RemoveDialog(dialog->mId);
}

bool KestoAppBase::RemoveDialog(int dialogId)
{
    return RemoveDialogFull(dialogId, true, true);
}

// Both registry entries go first, then the widget, then the modal layer, and deletion comes last
// because the steps before it still use the dialog. Returns false when the id is unknown.
bool KestoAppBase::RemoveDialogFull(int dialogId, bool removeWidget, bool deleteDialog)
{
    auto it = mDialogMap.find(dialogId);
    if (it == mDialogMap.end())
        return false;
    Dialog* dialog = it->second;
    // A result still at -1 becomes 0, so code reading it after the removal finds a settled value;
    // a result already set is kept.
    if (dialog->mResult == -1)
        dialog->mResult = 0;
    mDialogList.remove(dialog);
    mDialogMap.erase(it);

    WidgetManager* manager = WidgetManager::OfApp(this);
    // Deleting implies leaving the manager, even when removeWidget is false, or the manager would
    // keep a pointer to a dead child.
    if ((removeWidget || deleteDialog) && manager && manager->HasChild(dialog))
        manager->RemoveChild(dialog);
    if (dialog->IsModal()) {
        OnModalClosed();
        if (manager)
            manager->PopModalLayer(dialog);
    }
    // Queued rather than deleted here, since the removal may come from a callback of the dialog
    // itself.
    if (deleteDialog)
        QueueWidgetDelete(dialog);
    return true;
}

int KestoAppBase::GetDialogCount()
{
    return static_cast<int>(mDialogMap.size());
}

// The list is swapped out and the map cleared first, so the registry is already empty while the
// dialogs are destroyed. Unlike RemoveDialogFull, this deletes them at once.
void KestoAppBase::RemoveAllDialogs()
{
    WidgetManager* manager = WidgetManager::OfApp(this);
    std::list<Dialog*> dialogs;
    dialogs.swap(mDialogList);
    mDialogMap.clear();
    for (Dialog* dialog : dialogs) {
        if (manager && manager->HasChild(dialog))
            manager->RemoveChild(dialog);
        delete dialog;
    }
}

// Turns a dialog's button into an application button id: for dialog 5, button 1000 arrives as 2005
// and button 1001 as 3005. Other buttons are not passed on.
void KestoAppBase::DialogButtonPress(int dialogId, int buttonId)
{
    if (buttonId == 1000)
        ButtonPress(dialogId + 2000);
    else if (buttonId == 1001)
        ButtonPress(dialogId + 3000);
}

void KestoAppBase::DialogButtonDepress(int dialogId, int buttonId)
{
    if (buttonId == 1000)
        ButtonDepress(dialogId + 2000);
    else if (buttonId == 1001)
        ButtonDepress(dialogId + 3000);
}

} // namespace Kesto
