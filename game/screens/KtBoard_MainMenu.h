#pragma once
// The main menu: the title spread of the menu book (career, survival, hi-scores, options, help,
// quit on the right page; the player's photo and the web link on the left), the profile panel
// (choose, create, delete a player) and the name panel. It also runs the page turn of the whole
// book: every book screen asks it to turn a page towards itself, and the end of a turn decides
// which screen stays visible.
#include "game/screens/PageTurn.h"
#include "game/ui/KtDialog.h"

#include <functional>
#include <string>
#include <vector>

class KtButton;
class KtEditWidget;
class ScreensHost;
class KtList;

// Book screens that live elsewhere: the application joins the career map, the survival chooser
// and the pause menu through this seam when it builds them. A screen not joined (a test rig's
// menu alone) leaves its turns to the main menu's own bookkeeping.
struct KtBookSeam
{
    // Target 3 and target 4 of a turn (null: no such screen yet).
    KtCandyWidget* careerMap = nullptr;
    KtCandyWidget* survivalChooser = nullptr;
    // The current player changed: the career map forgets its chosen day (-1), so it re-reads
    // the new player's progress when next shown.
    std::function<void()> forgetCareerDay;
    // A turn to the career map ended: it shows its cafe page and refreshes its cafe tabs.
    std::function<void()> careerTurnEnded;
    // The pause menu and its page "escape_dlg" (help closed during a level turns back to it).
    KtCandyWidget* pauseMenu = nullptr;
    KtDialog* pausePage = nullptr;
};

class KtBoard_MainMenu : public KtDialog
{
public:
    // What a turn keeps visible at its end.
    enum Target
    {
        kNone = 0,
        kMainMenu = 1,
        kHelp = 2,
        kCareer = 3,
        kSurvival = 4,
        kHiScores = 5,
    };

    // Loads the element "main_menu" below the root of "cfg\ui.xml".
    KtBoard_MainMenu(ScreensHost* host, const KtUiServices* services, XmlNode root);

    void Update() override;
    // Escape and Enter from the name panel (its field hands them on).
    void KeyDown(int key) override;
    void BeforeShow() override;
    void Deactivate() override;
    void AddNamedChild(const std::string& name, KtCandyWidget* child) override;
    void OnButton(int id) override;

    // Starts a page turn towards page (null: the book, which always ends on the main menu).
    void TurnPage(KtDialog* page, bool backward, int target);
    void RefreshProfiles();
    bool IsNameFree(const std::u16string& name);
    void OpenProfiles();
    void OpenNamePanel(bool cancelDisabled);
    void ShowMainPage();

    KtBookSeam& Seam() { return mSeam; }

    // ---- What tests and the play harness look at -----------------------------------------------
    bool IsTurning() const { return mTurn.turning; }
    const PageTurn& GetTurn() const { return mTurn; }
    KtDialog* GetTurnPage() const { return mTurnPage; }
    int GetTarget() const { return mTurn.target; }
    KtDialog* GetBook() const { return mBook; }
    KtDialog* GetProfilePanel() const { return mProfilePanel; }
    KtDialog* GetNamePanel() const { return mNamePanel; }
    KtEditWidget* GetNameField() const { return mNameField; }
    KtList* GetProfileList() const { return mList; }
    KtButton* GetProfileOpen() const { return mProfileOpen; }
    KtButton* GetProfileClose() const { return mProfileClose; }
    KtButton* GetCancel() const { return mCancel; }
    KtButton* GetDelete() const { return mDelete; }
    KtButton* GetWebLink() const { return mWebLink; }
    const std::vector<std::u16string>& GetProfileNames() const { return mProfileNames; }
    // The names of the children a turn or a panel needs and the element lacks (reported once
    // at start-up).
    std::vector<std::string> MissingParts() const;

private:
    // The name panel's create button and Enter in the name field: commit the typed name.
    void CommitName();
    void EnableTabs(bool enabled);
    void PlayerChanged();
    void OpenWebLink();
    // Visibility at the end of a turn, by target.
    void EndTurn();
    void ApplyTurnStep();
    // Shows a screen of the book by target with no effect (null screens are skipped).
    Kesto::Widget* ScreenOfTarget(int target) const;

    ScreensHost* mHost;
    KtDialog* mBook = nullptr;
    KtButton* mCareer = nullptr;
    KtButton* mSurvival = nullptr;
    KtButton* mScores = nullptr;
    KtButton* mSettings = nullptr;
    KtButton* mHelp = nullptr;
    KtButton* mQuit = nullptr;
    KtButton* mProfileOpen = nullptr;
    KtCandyWidget* mGirlFront = nullptr;
    KtCandyWidget* mGirlPhoto = nullptr;
    KtDialog* mProfilePanel = nullptr;
    KtButton* mCreate = nullptr;
    KtButton* mSelect = nullptr;
    KtButton* mProfileClose = nullptr;
    KtButton* mDelete = nullptr;
    KtList* mList = nullptr;
    KtCandyWidget* mPages = nullptr;
    KtDialog* mNamePanel = nullptr;
    KtButton* mCancel = nullptr;
    KtButton* mCreateName = nullptr;
    KtButton* mWebLink = nullptr;
    KtEditWidget* mNameField = nullptr;
    std::vector<std::u16string> mProfileNames;
    PageTurn mTurn;
    KtDialog* mTurnPage = nullptr;
    KtBookSeam mSeam;
};
