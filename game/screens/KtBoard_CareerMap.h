#pragma once
// The career map: a spread of the menu book per cafe. The left page holds the cafe's photo and
// up to 24 day buttons with their goal and expert marks; the right page shows the chosen day
// (picture, story, best score, the task medals earned on it) and the play button. Three cafe
// tabs switch the spread with a page turn over a copy of the old spread; a reset button clears
// the career and a current-day button jumps back to the newest open day. The map also keeps the
// position of the level last played, from which the debriefing starts the next one.
#include "game/ui/KtDialog.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class KtButton;
class ScreensHost;
class KtText;
struct PlayerProfile;
class ProfileStore;

// What the map reaches outside itself. With an application every empty entry is filled with
// the application's own service when the map is built.
struct KtCareerLinks
{
    // The profile file whose current player's career the map shows.
    ProfileStore* profiles = nullptr;
    // The main menu's page turn (page, backward, target).
    std::function<void(KtDialog*, bool, int)> turnPage;
    // Raises the game board and starts the career level.
    std::function<void(int)> startLevel;
    // Hides the game board (the back button).
    std::function<void()> hideBoard;
    // Asks a question by key; 1 is yes.
    std::function<int(const std::string&)> confirm;
};

class KtBoard_Career : public KtDialog
{
public:
    static constexpr int kDays = 24;
    static constexpr int kLastLevel = 59;

    // Loads the element "career_menu" below the root of "cfg\ui.xml".
    KtBoard_Career(ScreensHost* host, const KtUiServices* services, XmlNode root, KtCareerLinks links = {});

    void BeforeShow() override;
    void AddNamedChild(const std::string& name, KtCandyWidget* child) override;
    void OnButton(int id) override;

    // Hides the map and starts the career level (at most 59).
    void PlayLevel(int level);
    // Cafe and day from the current player's progress.
    void SyncToProgress();
    // Fills the spread of the shown cafe; resetDay chooses the newest open day of it.
    void ShowCafePage(bool resetDay);
    // The day buttons, their marks and the chosen day's right page.
    void ShowDayPages(bool animate, bool levelDone);
    // Switches the spread to another cafe with a page turn over a copy of the current one.
    void SelectCafe(int cafe);
    // The tabs after a page turn towards the map.
    void ShowCafeTabs();
    void RestoreCafeTab(bool hideExtras);
    // The task medals of the level on the right page of the spread or of its copy.
    void ShowTaskMarks(int level, bool onCopy);
    // After a finished level was written into the career record: the spread shows the level's
    // cafe with its newest open day marked done, and "debrief_money" the takings.
    void RefreshAfterResult(int money, int level);
    // The current player changed: the next showing reads the progress again.
    void ForgetDay() { mDay = -1; }

    // The current player's newest unlocked level (1 without a player).
    int GetProgress() const { return Progress(); }
    int GetDay() const { return mDay; }
    void SetDay(int day) { mDay = day; }
    int GetOffset() const { return mOffset; }
    int GetCafe() const { return mCafe; }
    int GetOpenDays() const { return mOpenDays; }
    int GetCafeLength() const { return mCafeLength; }
    int GetLastScore() const { return mLastScore; }
    const std::string& GetBriefingImageId() const { return mBriefingImageId; }
    const std::string& GetCafeImageId() const { return mCafeImageId; }
    KtDialog* GetPage() const { return mPage; }
    KtDialog* GetCopyPage() const { return mCopyPage; }
    KtButton* GetCafeButton(int cafe) const;
    KtCandyWidget* GetCafeTitle(int cafe) const;
    KtButton* GetDayButton(int day) const { return mDayButtons[size_t(day - 1)]; }
    KtCandyWidget* GetDayMark() const { return mDayMark; }
    KtButton* GetPlay() const { return mPlay; }
    KtButton* GetBack() const { return mBack; }
    KtButton* GetReset() const { return mReset; }
    KtButton* GetCurrentDay() const { return mCurrentDayButton; }
    // The children the operations need and the element lacks (reported once at start-up).
    std::vector<std::string> MissingParts() const;

private:
    // The cafe tabs as a turn's end leaves them, after a change without a page turn.
    void KeepShownCafeTitleOnTop();
    void PutCafeTabs(bool showTitleAgain);
    struct Leaves
    {
        std::array<KtCandyWidget*, kDays> texts{};
        std::array<KtCandyWidget*, kDays> goals{};
        std::array<KtCandyWidget*, kDays> experts{};
    };

    PlayerProfile* Profile() const;
    int Progress() const;
    int BestScore(int level) const;
    // Cafe, offset and length of a level.
    void PlaceLevel(int level);
    // Where the day mark frames the chosen day's button.
    bool DayMarkPosition(int& x, int& y) const;
    // Step 2 of filling the day pages, on the spread (with its buttons) or on the copy.
    void FillLeaves(const Leaves& leaves, bool withButtons, bool animate, bool levelDone);
    std::string BriefingTextId(int level) const;
    std::u16string Loc(const std::string& id) const;
    void SetVar(const std::string& name, const std::u16string& text) const;
    void SetVarInt(const std::string& name, int value) const;
    void PlaySound(const char* name) const;
    // The texture's handle on the photo for all states; false when the texture is missing.
    bool ShowPicture(KtText* photo, const std::string& id) const;

    KtCareerLinks mLinks;
    KtButton* mBack = nullptr;
    KtButton* mPlay = nullptr;
    KtButton* mRestart = nullptr;
    std::array<KtButton*, 3> mCafeButtons{};
    KtButton* mCurrentDayButton = nullptr;
    KtButton* mReset = nullptr;
    KtDialog* mLeftPage = nullptr;
    KtDialog* mRightPage = nullptr;
    KtCandyWidget* mDayMark = nullptr;
    KtText* mBriefingText = nullptr;
    std::array<KtCandyWidget*, 3> mCafeTitles{};
    KtCandyWidget* mScorePoints = nullptr;
    KtText* mBriefingPhoto = nullptr;
    KtText* mCafePhoto = nullptr;
    KtCandyWidget* mPages = nullptr;
    KtDialog* mPage = nullptr;
    std::string mBriefingImageId = "briefing_00";
    std::string mCafeImageId = "cafe_01";
    std::array<KtButton*, kDays> mDayButtons{};
    Leaves mLeaves;
    KtDialog* mCopyPage = nullptr;
    Leaves mCopyLeaves;
    KtCandyWidget* mCopyDayMark = nullptr;
    KtText* mCopyBriefingPhoto = nullptr;
    KtText* mCopyCafePhoto = nullptr;
    int mDay = -1;
    int mOpenDays = -1;
    int mOffset = 0;
    int mCafeLength = 15;
    int mLastScore = 0;
    int mCafe = 1;
};
