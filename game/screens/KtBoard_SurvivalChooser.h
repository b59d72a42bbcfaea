#pragma once
// The survival chooser: a book spread on which the player picks the cafe of a survival game.
// The left page holds three cafe tabs (a button, or the chosen cafe's title) and three small
// photos that act as buttons; the right page the chosen cafe's photo, head line and description
// with play and cancel. Cafes 2 and 3 open as the player's career advances.
#include "game/ui/KtDialog.h"

#include <array>
#include <string>
#include <vector>

class KtButton;
class ScreensHost;

class KtBoard_Survival : public KtDialog
{
public:
    // Career progress past which cafes 2 and 3 can be chosen.
    static constexpr int kCafe2Progress = 15;
    static constexpr int kCafe3Progress = 35;

    // Loads the element "survival_menu" below the root of "cfg\ui.xml".
    KtBoard_Survival(ScreensHost* host, const KtUiServices* services, XmlNode root);

    // Shows the chosen cafe and turns the book to the chooser.
    void BeforeShow() override;
    void AddNamedChild(const std::string& name, KtCandyWidget* child) override;
    void OnButton(int id) override;

    // Shows the chosen cafe; a cafe the current player's progress does not open falls back to
    // cafe 1.
    void SelectCafe();

    int GetChosenCafe() const { return mChosenCafe; }
    void SetChosenCafe(int cafe) { mChosenCafe = cafe; }
    KtDialog* GetPage() const { return mPage; }
    KtButton* GetPlay() const { return mPlay; }
    KtButton* GetCancel() const { return mCancel; }
    // Cafe n (1-3) of each kind of child.
    KtButton* GetCafeButton(int n) const { return mCafeButtons[size_t(n - 1)]; }
    KtButton* GetSmallPhoto(int n) const { return mSmallPhotos[size_t(n - 1)]; }
    KtCandyWidget* GetCafeText(int n) const { return mCafeTexts[size_t(n - 1)]; }
    KtCandyWidget* GetHead(int n) const { return mHeads[size_t(n - 1)]; }
    KtCandyWidget* GetDescription(int n) const { return mDescriptions[size_t(n - 1)]; }
    KtCandyWidget* GetPhoto(int n) const { return mPhotos[size_t(n - 1)]; }
    // The children the chooser needs and the element lacks (reported once at start-up).
    std::vector<std::string> MissingParts() const;

private:
    // The current player's career progress (1 without a player).
    int Progress() const;

    ScreensHost* mHost;
    KtButton* mCancel = nullptr;
    KtButton* mPlay = nullptr;
    std::array<KtButton*, 3> mCafeButtons{};
    std::array<KtCandyWidget*, 3> mCafeTexts{};
    std::array<KtCandyWidget*, 3> mHeads{};
    std::array<KtCandyWidget*, 3> mDescriptions{};
    std::array<KtCandyWidget*, 3> mPhotos{};
    std::array<KtButton*, 3> mSmallPhotos{};
    KtDialog* mPage = nullptr;
    int mChosenCafe = 1;
};
