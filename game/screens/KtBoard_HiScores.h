#pragma once
// The hi-scores: the career table on the left page and the survival table on the right, 14 rows
// each; the current player's rows show in the normal colour, every other row dimmed.
#include "game/ui/KtDialog.h"

#include <string>
#include <vector>

class KtButton;
class ScreensHost;

class KtBoard_HiScores : public KtDialog
{
public:
    // Loads the element "hiscores" below the root of "cfg\ui.xml".
    KtBoard_HiScores(ScreensHost* host, const KtUiServices* services, XmlNode root);

    void BeforeShow() override;
    void AddNamedChild(const std::string& name, KtCandyWidget* child) override;
    void OnButton(int id) override;

    // Fills both tables from the profile file.
    void FillTables();

    KtDialog* GetPage() const { return mPage; }
    KtCandyWidget* GetLeftPage() const { return mLeft; }
    KtCandyWidget* GetRightPage() const { return mRight; }
    KtButton* GetClose() const { return mClose; }
    std::vector<std::string> MissingParts() const;

private:
    ScreensHost* mHost;
    KtButton* mClose = nullptr;
    KtCandyWidget* mRight = nullptr;
    KtCandyWidget* mLeft = nullptr;
    KtDialog* mPage = nullptr;
};
