/*
 * Fills the briefing panel from the level number and keeps the level paused while the panel is up.
 * BeforeShow picks the picture, the texts and the text variables, then takes the pause; BeforeHide
 * gives it back. Activate and Deactivate move the panel in the stacking order and pass the
 * keyboard focus between it and the board. The level and the named children may be null, and the
 * steps that need them are then skipped.
 */
#include "game/screens/KtBoard_Briefing.h"

#include "engine/widgets/WidgetManager.h"
#include "game/screens/PlayedLevel.h"
#include "game/screens/ScreenTexts.h"
#include "game/shell/GameLog.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtControlXml.h"
#include "game/ui/KtText.h"
#include "game/ui/ScreenWidgets.h"

KtBoard_Briefing::KtBoard_Briefing(PlayedLevel* level, const KtUiServices* services, XmlNode root)
    : KtDialog(level ? level->GetWidget() : nullptr, services), mLevel(level)
{
    if (!root)
        return;
    LoadByName(root, "briefing_dialog");
    // When the load gave no named child at all, listing each missing part would add nothing, so
    // the check is skipped.
    if (!GetNamedChildren().empty()) {
        for (const std::string& part : MissingParts())
            Log("ERROR: briefing_dialog lacks \"%s\"; what needs it is skipped", part.c_str());
    }
}

std::vector<std::string> KtBoard_Briefing::MissingParts() const
{
    std::vector<std::string> missing;
    if (!mGoalText)
        missing.push_back("goal_text");
    if (!mExpertText)
        missing.push_back("expert_text");
    if (!mReadyText)
        missing.push_back("settings_text");
    // The picture has no member of its own. The cast matches the one in BeforeShow, so a child of
    // another type counts as missing too.
    if (!dynamic_cast<KtText*>(GetChild("picture")))
        missing.push_back("picture");
    return missing;
}

void KtBoard_Briefing::AddNamedChild(const std::string& name, KtCandyWidget* child)
{
    if (name == "start")
        mStart = dynamic_cast<KtButton*>(child);
    else if (name == "goal_text")
        mGoalText = child->AsText();
    else if (name == "expert_text")
        mExpertText = child->AsText();
    else if (name == "settings_text")
        mReadyText = child->AsText();
    // The base class gets each child, including those kept in members, because GetChild("picture")
    // finds children by name.
    KtDialog::AddNamedChild(name, child);
}

void KtBoard_Briefing::OnButton(int id)
{
    if (mStart && id == mStart->GetId())
        Hide();
}

void KtBoard_Briefing::BeforeShow()
{
    const KtUiServices& services = GetServices();
    // Without a level the panel falls back to the career texts of level 1.
    const int level = mLevel ? mLevel->GetLevel() : 1;
    const bool survival = mLevel && mLevel->IsSurvival();
    std::string textId;
    const char* texts[3];
    if (survival) {
        // For number 3 this gives "ebriefing_03" and "ebreif_text_l03". The "breif" spelling is
        // part of the keys, here and in the career ids.
        mPictureId = NumberedId("ebriefing_%02d", level);
        textId = NumberedId("ebreif_text_l%02d", level);
        texts[0] = "mn04_endless_goal";
        texts[1] = "mn04_endless_expert";
        texts[2] = "mn04_endless_ready";
    } else {
        mPictureId = NumberedId("briefing_%02d", level);
        textId = NumberedId("breif_text_l%02d", level);
        texts[0] = "mn04_goal";
        texts[1] = "mn04_expert";
        texts[2] = "mn04_ready";
    }
    // Same order as texts: goal, expert, ready.
    KtText* const labels[3] = {mGoalText, mExpertText, mReadyText};
    for (int i = 0; i < 3; ++i)
        if (labels[i])
            labels[i]->SetText(ScreenText(services, texts[i]));
    SetScreenVar(services, "level_briefing", ScreenText(services, textId));

    TextureLibrary& textures = KtControlXml::Textures(services);
    KtImageHandle picture = textures.GetHandle(mPictureId);
    if (!picture.GetDesc()) {
        // The member takes the fallback id as well, so GetPictureId names the picture really
        // shown.
        mPictureId = "briefing_00";
        picture = textures.GetHandle(mPictureId);
    }
    if (KtText* control = dynamic_cast<KtText*>(GetChild("picture")))
        control->SetImageAll(picture);

    // Both come from the level number; a survival run's number is its cafe (1..3), which
    // also gives its day.
    const CafeAndDay place = CareerCafeAndDay(level);
    const int cafe = survival ? level : place.cafe;
    const int day = place.day;
    SetScreenVar(services, "currentcafe", cafe);
    SetScreenVar(services, "cafe", cafe);
    SetScreenVar(services, "currentday", day);
    SetScreenVar(services, "day", day);
    // One pause while open, however often it is shown.
    if (mLevel && !mHoldsPause) {
        mLevel->Pause();
        mHoldsPause = true;
    }
}

void KtBoard_Briefing::BeforeHide()
{
    if (mLevel && mHoldsPause) {
        // Cleared before Resume, so a second hide cannot resume the board twice for one pause.
        mHoldsPause = false;
        mLevel->Resume();
    }
}

void KtBoard_Briefing::Activate()
{
    KtDialog::Activate();
    if (Kesto::WidgetContainer* parent = GetParent())
        parent->RaiseToTop(this);
    if (!HasModalLayer())
        SetModal(true);
    if (Kesto::WidgetManager* manager = GetServices().widgets)
        manager->SetFocus(this);
}

void KtBoard_Briefing::KeyUp(int key)
{
    KtDialog::KeyUp(key);
    if (key != kKeyEscape)
        return;
    // The parent comes as a WidgetContainer, so a cast to Widget is needed to reach KeyUp; a
    // parent that is no Widget gets nothing.
    if (auto* board = dynamic_cast<Kesto::Widget*>(GetParent()))
        board->KeyUp(key);
}

void KtBoard_Briefing::Deactivate()
{
    // The reverse of Activate: the panel goes below its siblings and the focus returns to the
    // level's widget, if there is a level.
    KtDialog::Deactivate();
    if (Kesto::WidgetContainer* parent = GetParent())
        parent->LowerToBottom(this);
    if (Kesto::WidgetManager* manager = GetServices().widgets)
        if (mLevel)
            manager->SetFocus(mLevel->GetWidget());
}
