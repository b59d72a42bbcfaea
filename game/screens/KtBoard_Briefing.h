#pragma once
// The briefing: the modal panel that opens a level with the board paused. It shows the cafe's
// picture for the day, the day's story and the goals, and the start button that lets the level
// run.
#include "game/ui/KtDialog.h"

#include <string>
#include <vector>

class PlayedLevel;
class KtButton;
class KtText;

class KtBoard_Briefing : public KtDialog
{
public:
    // Loads the element "briefing_dialog" below the root of "cfg\ui.xml" (nothing without a root).
    KtBoard_Briefing(PlayedLevel* level, const KtUiServices* services, XmlNode root);

    void BeforeShow() override;
    void BeforeHide() override;
    void Activate() override;
    void Deactivate() override;
    // The panel holds the keyboard focus while it is open; Escape goes on to the board that
    // owns it, whose Escape handling closes the panel.
    void KeyUp(int key) override;
    void AddNamedChild(const std::string& name, KtCandyWidget* child) override;
    void OnButton(int id) override;

    const std::string& GetPictureId() const { return mPictureId; }
    KtButton* GetStart() const { return mStart; }
    KtText* GetGoalText() const { return mGoalText; }
    KtText* GetExpertText() const { return mExpertText; }
    KtText* GetReadyText() const { return mReadyText; }
    // The children the panel needs and the element lacks (reported once at start-up).
    std::vector<std::string> MissingParts() const;

private:
    PlayedLevel* mLevel;
    KtText* mGoalText = nullptr;
    KtText* mExpertText = nullptr;
    KtText* mReadyText = nullptr;
    std::string mPictureId;
    KtButton* mStart = nullptr;
    // The board's pause this panel holds while it is open.
    bool mHoldsPause = false;
};
