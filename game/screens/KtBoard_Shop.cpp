/*
 * Turns a list of offers into trays with one offer bought at a time. AddNamedChild binds the
 * widgets while the element loads, and BeforeShow then fetches the offers, lays offer i on tray i
 * and selects the first. The source is told of a purchase at selection, not at confirmation, so
 * OnButton must un-buy the old choice before it moves on. Trays, offer buttons and marks are
 * parallel lists, and mPauseHeld tells BeforeHide whether the shop was really open.
 */
#include "game/screens/KtBoard_Shop.h"

#include "game/screens/PlayedLevel.h"
#include "game/shell/GameLog.h"
#include "game/shell/LocTable.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtText.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <string>

namespace {

constexpr char kTrayPrefix[] = "upgrade_tray";

bool IsTrayName(const std::string& name)
{
    // The size less one drops the closing zero, so 12 characters are compared: "upgrade_tray3"
    // matches, while the shorter "upgrade" does not.
    return name.compare(0, sizeof(kTrayPrefix) - 1, kTrayPrefix) == 0;
}

void HideIfAny(KtCandyWidget* widget)
{
    if (widget)
        widget->Hide();
}

void ShowIfAny(KtCandyWidget* widget)
{
    if (widget)
        widget->Show();
}

} // namespace

KtBoard_Upgrade::KtBoard_Upgrade(PlayedLevel* level, const KtUiServices* services, XmlNode root)
    : KtDialog(level ? level->GetWidget() : nullptr, services), mLevel(level)
{
    // Loading belongs in this body, not in the base constructor: only here do virtual calls reach
    // this class's AddNamedChild, and the member defaults are already set.
    LoadByName(root, "upgrade_menu");
    if (!GetNamedChildren().empty()) {
        for (const std::string& part : MissingParts())
            Log("ERROR: upgrade_menu lacks \"%s\"; what needs it is skipped", part.c_str());
    }
}

std::vector<std::string> KtBoard_Upgrade::MissingParts() const
{
    std::vector<std::string> missing;
    // The confirm button and the description are bound through the panel, so a missing panel
    // reports all three.
    if (!mPanel)
        missing.push_back("upgrade_dialog");
    if (!mConfirm)
        missing.push_back("upgrade_dialog/upgrade");
    if (!mDescription)
        missing.push_back("upgrade_dialog/upgrade_description");
    if (mTrays.empty())
        missing.push_back("upgrade_tray*");
    for (size_t i = 0; i < mTrays.size(); ++i) {
        if (!mOfferButtons[i])
            missing.push_back(mTrays[i]->GetName() + "/button");
        if (!mSelectMarks[i])
            missing.push_back(mTrays[i]->GetName() + "/select");
    }
    return missing;
}

void KtBoard_Upgrade::AddTray(KtCandyWidget* tray)
{
    KtDialog* dialog = tray ? tray->AsDialog() : nullptr;
    if (!dialog)
        return;
    // A tray without a button or mark still adds a null entry, which keeps the three lists equally
    // long; MissingParts and BeforeShow index them all with one i.
    mTrays.push_back(dialog);
    mOfferButtons.push_back(dynamic_cast<KtButton*>(dialog->GetChild("button")));
    mSelectMarks.push_back(dialog->GetChild("select"));
}

void KtBoard_Upgrade::AddNamedChild(const std::string& name, KtCandyWidget* child)
{
    if (name == "upgrade_dialog" && child) {
        mPanel = child->AsDialog();
        mConfirm = dynamic_cast<KtButton*>(child->GetChild("upgrade"));
        mDescription = dynamic_cast<KtText*>(child->GetChild("upgrade_description"));
        // The trays may sit on the panel too, in the order the panel's children were added.
        for (const KtChildTarget& target : child->GetChildTargets())
            if (target.child && IsTrayName(target.child->GetName()))
                AddTray(target.child);
    } else if (IsTrayName(name)) {
        AddTray(child);
    }
    KtDialog::AddNamedChild(name, child);
}

// ---- Showing and hiding ------------------------------------------------------------------------

void KtBoard_Upgrade::BeforeShow()
{
    mSelected = -1;
    ShowIfAny(mPanel);
    mOffers = GetSource().GetUpgradeOffers();
    // No more offers than trays to put them on.
    const size_t shown = std::min({mOffers.size(), size_t(kMaxOffers), mTrays.size()});
    // With 8 offers and 5 trays, 5 remain. From here every index into mOffers also fits the trays,
    // buttons and marks, which the range check in ShowDescription relies on.
    mOffers.resize(shown);
    TextureLibrary* textures = GetServices().textures;
    for (size_t i = 0; i < shown; ++i) {
        if (KtButton* button = mOfferButtons[i]) {
            if (textures)
                button->SetImageAll(
                    textures->GetHandle("mn09_char_small_" + mOffers[i].object + "_" + mOffers[i].name));
            button->Show();
        }
        // Marks left from an earlier opening go out before ShowDescription lights the first one.
        HideIfAny(mSelectMarks[i]);
        mTrays[i]->Show();
    }
    if (!mOffers.empty())
        ShowDescription(0);
    if (mLevel && !mPauseHeld) {
        mLevel->Pause();
        mPauseHeld = true;
    }
    if (GetParent())
        GetParent()->RaiseToTop(this);
    Kesto::Platform::OutputDebugText("The upgrade shop opens with " + std::to_string(mOffers.size()) +
                                     " offers\r\n");
}

void KtBoard_Upgrade::ShowDescription(int index)
{
    // An index outside the shown offers changes nothing, neither the selection nor a purchase.
    if (index < 0 || index >= GetOfferCount())
        return;
    mSelected = index;
    const ShopOffer& offer = mOffers[size_t(index)];
    // The list was trimmed only at its end, so this position still means the same offer to the
    // source.
    GetSource().ApplyVisualUpgrade(index, 1);
    if (mDescription) {
        const LocTable* loc = GetServices().loc;
        const std::string id = "mn09_desc_" + offer.object + "_" + offer.name;
        if (loc)
            mDescription->SetText(loc->GetString(id));
    }
    ShowIfAny(mSelectMarks[size_t(index)]);
}

void KtBoard_Upgrade::BeforeHide()
{
    HideIfAny(mPanel);
    for (size_t i = 0; i < mOffers.size(); ++i) {
        HideIfAny(mOfferButtons[i]);
        mTrays[i]->Hide();
    }
    // Only an open shop hands on: hiding it again does nothing more.
    if (!mLevel || !mPauseHeld)
        return;
    // Cleared before the calls below, so a hide that happens during them stops at the check above.
    mPauseHeld = false;
    mLevel->Resume();
    // The pause menu marks the level abandoned before it hides the shop, so restarting or quitting
    // shows no result.
    if (!mLevel->IsAbandoned() && !mLevel->IsSurvival())
        GetSource().ShowLevelResult();
}

void KtBoard_Upgrade::OnButton(int id)
{
    if (mConfirm && id == mConfirm->GetId()) {
        Hide();
        return;
    }
    for (int i = 0; i < GetOfferCount(); ++i) {
        const KtButton* button = mOfferButtons[size_t(i)];
        if (!button || button->GetId() != id)
            continue;
        // Un-buying comes first because ShowDescription overwrites mSelected. A click on the
        // selected offer un-buys it and buys it again.
        if (mSelected >= 0) {
            GetSource().ApplyVisualUpgrade(mSelected, 0);
            HideIfAny(mSelectMarks[size_t(mSelected)]);
        }
        ShowDescription(i);
        return;
    }
}
