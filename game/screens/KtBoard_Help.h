#pragma once
// The help: its pages, one spread at a time, with previous, next and close. Opened from the
// main menu or, during a level, from the pause menu; closing turns back to where it came from.
#include "game/ui/KtDialog.h"

#include <string>
#include <vector>

class KtButton;
class ScreensHost;

class KtBoard_Help : public KtDialog
{
public:
    // Loads the element "help" below the root of "cfg\ui.xml".
    KtBoard_Help(ScreensHost* host, const KtUiServices* services, XmlNode root);

    void BeforeShow() override;
    void BeforeHide() override;
    void AddNamedChild(const std::string& name, KtCandyWidget* child) override;
    void OnButton(int id) override;

    void HideAllPages();
    // Turns to the page (backward when paging back) and sets which arrows work.
    void ShowPage(int index);
    // While a turn runs the arrows hide; at its end they come back from their first frame.
    void HideArrows();
    void ShowArrows();

    const std::vector<KtDialog*>& GetPages() const { return mPages; }
    int GetPageIndex() const { return mPageIndex; }
    KtButton* GetPrevious() const { return mPrevious; }
    KtButton* GetNext() const { return mNext; }
    KtButton* GetClose() const { return mClose; }
    std::vector<std::string> MissingParts() const;

private:
    ScreensHost* mHost;
    KtButton* mPrevious = nullptr;
    KtButton* mNext = nullptr;
    KtButton* mClose = nullptr;
    std::vector<KtDialog*> mPages;
    int mPageIndex = -1;
    bool mBackward = false;
};
