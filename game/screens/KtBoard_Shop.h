#pragma once
// The upgrade shop: up to six offers, each on a tray with an icon button and a selection mark.
// The highlighted offer is described and bought at once, so a visual upgrade shows on the floor
// before the player confirms; picking another offer un-buys the one selected before, so exactly
// one offer of the shown set ends up bought. It opens after a won newest career level and at
// survival stage offers; only its confirm button closes it.
#include "game/ui/KtDialog.h"

#include <string>
#include <vector>

class KtButton;
class KtText;
class PlayedLevel;

// One offer as the shop shows it: the textures and texts are named after its object and name.
struct ShopOffer
{
    std::string object;
    std::string name;
};

// What the shop asks of the career and survival bookkeeping. The defaults offer nothing.
class KtShopSource
{
public:
    virtual ~KtShopSource() = default;
    // The offers to show now, in order (the shop shows at most six). In survival this takes the
    // oldest pending stage offer; with none pending there is nothing to offer.
    virtual std::vector<ShopOffer> GetUpgradeOffers() { return {}; }
    // Buys (1) or un-buys (0) the offer at that position of the last list; a visual offer puts
    // the matching skin on its objects at once.
    virtual void ApplyVisualUpgrade(int index, int bought) {}
    // The shop closed after a finished career level that was not abandoned.
    virtual void ShowLevelResult() {}
};

class KtBoard_Upgrade : public KtDialog
{
public:
    static constexpr int kMaxOffers = 6;

    // Loads the element "upgrade_menu" below the root of "cfg\ui.xml"; the level's board is its
    // parent, and the level is what it pauses while open.
    KtBoard_Upgrade(PlayedLevel* level, const KtUiServices* services, XmlNode root);

    // Lists and shows the offers; the first one is selected (and bought) at once.
    void BeforeShow() override;
    // Closes the panel, resumes the board and, after a career level the player did not leave,
    // hands on to the level's result.
    void BeforeHide() override;
    void AddNamedChild(const std::string& name, KtCandyWidget* child) override;
    void OnButton(int id) override;

    // Selects (and buys) the offer at that position.
    void ShowDescription(int index);

    // Null: the default source, which offers nothing. Not owned.
    void SetSource(KtShopSource* source) { mSource = source; }
    KtShopSource& GetSource() { return mSource ? *mSource : mNoSource; }

    int GetSelectedIndex() const { return mSelected; }
    int GetOfferCount() const { return static_cast<int>(mOffers.size()); }
    const std::vector<ShopOffer>& GetOffers() const { return mOffers; }
    KtButton* GetConfirm() const { return mConfirm; }
    KtText* GetDescription() const { return mDescription; }
    KtDialog* GetPanel() const { return mPanel; }
    const std::vector<KtButton*>& GetOfferButtons() const { return mOfferButtons; }
    const std::vector<KtCandyWidget*>& GetSelectMarks() const { return mSelectMarks; }
    const std::vector<KtDialog*>& GetTrays() const { return mTrays; }
    bool HoldsPause() const { return mPauseHeld; }
    // The children the shop needs and the element lacks (reported once at start-up).
    std::vector<std::string> MissingParts() const;

private:
    // A tray: its button and selection mark join the lists at the same position.
    void AddTray(KtCandyWidget* tray);

    KtButton* mConfirm = nullptr;
    KtText* mDescription = nullptr;
    KtDialog* mPanel = nullptr;
    std::vector<KtButton*> mOfferButtons;
    std::vector<KtCandyWidget*> mSelectMarks;
    std::vector<KtDialog*> mTrays;
    int mSelected = -1;
    std::vector<ShopOffer> mOffers;
    KtShopSource mNoSource;
    KtShopSource* mSource = nullptr;
    bool mPauseHeld = false;
    PlayedLevel* mLevel;
};
