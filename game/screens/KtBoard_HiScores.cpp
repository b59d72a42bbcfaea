#include "game/screens/KtBoard_HiScores.h"

#include "engine/widgets/WidgetManager.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/screens/ScreensHost.h"
#include "game/shell/GameLog.h"
#include "game/shell/KtSoundManager.h"
#include "game/shell/ProfileStore.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtText.h"

namespace {

std::u16string Decimal(int value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

KtBoard_HiScores::KtBoard_HiScores(ScreensHost* host, const KtUiServices* services, XmlNode root)
    : KtDialog(nullptr, services), mHost(host)
{
    LoadByName(root, "hiscores");
    if (!GetNamedChildren().empty()) {
        for (const std::string& part : MissingParts())
            Log("ERROR: hiscores lacks \"%s\"; what needs it is skipped", part.c_str());
    }
}

std::vector<std::string> KtBoard_HiScores::MissingParts() const
{
    std::vector<std::string> missing;
    if (!mPage)
        missing.push_back("hiscores_dlg");
    if (!mLeft)
        missing.push_back("hiscores_dlg/left_page");
    if (!mRight)
        missing.push_back("hiscores_dlg/right_page");
    for (const char* part : {"f_pages", "f_cover"})
        if (!GetChild(part))
            missing.push_back(part);
    return missing;
}

void KtBoard_HiScores::AddNamedChild(const std::string& name, KtCandyWidget* child)
{
    KtDialog::AddNamedChild(name, child);
    if (name == "close") {
        mClose = dynamic_cast<KtButton*>(child);
    } else if (name == "hiscores_dlg") {
        mPage = child->AsDialog();
        mRight = child->GetChild("right_page");
        mLeft = child->GetChild("left_page");
    }
}

void KtBoard_HiScores::FillTables()
{
    ProfileStore* store = ProfilesOf(mHost);
    if (!store)
        return;
    ProfileStore& profiles = *store;
    const std::u16string player = profiles.HasProfile() ? profiles.GetProfile().GetName() : u"";
    // Table 1 (survival) on the right page, table 0 (career) on the left.
    const std::pair<bool, KtCandyWidget*> tables[] = {{true, mRight}, {false, mLeft}};
    for (const auto& [survival, page] : tables) {
        if (!page)
            continue;
        const HiScoreTable& table = profiles.GetHiScoreTable(survival);
        const std::string number = survival ? "1" : "0";
        for (size_t row = 0; row < table.size(); ++row) {
            const std::u16string name = NameToString(table[row].name);
            const std::string index = std::to_string(row);
            if (KtText* line = dynamic_cast<KtText*>(page->GetChild("line" + number + index))) {
                line->SetDisabled(name != player);
                line->SetText(name);
            }
            if (KtText* score = dynamic_cast<KtText*>(page->GetChild("score" + number + index)))
                score->SetText(name.empty() ? u"" : Decimal(table[row].score));
        }
    }
}

void KtBoard_HiScores::BeforeShow()
{
    FillTables();
    if (KtBoard_MainMenu* menu = ScreenOf(mHost, &GameScreens::mainMenu))
        menu->TurnPage(mPage, false, KtBoard_MainMenu::kHiScores);
    if (Kesto::WidgetManager* manager = GetServices().widgets)
        manager->SetFocus(this);
    if (KtSoundManager* sounds = SoundsOf(mHost))
        sounds->PlaySound("window_open");
}

void KtBoard_HiScores::OnButton(int id)
{
    if (mClose && id == mClose->GetId()) {
        if (KtBoard_MainMenu* menu = ScreenOf(mHost, &GameScreens::mainMenu))
            menu->TurnPage(nullptr, true, KtBoard_MainMenu::kNone);
    }
}
