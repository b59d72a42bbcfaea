#pragma once
// The options: a mute box, a full-screen box, sound and music volume sliders, apply and cancel.
// Mute and volumes are heard at once while the dialog is open; apply keeps them, switches the
// window mode and writes the profile file; cancel brings back what was set when it opened.
#include "game/ui/KtDialog.h"

#include <string>
#include <vector>

class KtButton;
class KtCheckBox;
class ScreensHost;
struct ProfileHeader;
class KtSlider;

class KtBoard_Options : public KtDialog
{
public:
    // Loads the element "options" below the root of "cfg\ui.xml"; both sliders run to 100.
    KtBoard_Options(ScreensHost* host, const KtUiServices* services, XmlNode root);

    void Update() override;
    void BeforeShow() override;
    void BeforeHide() override;
    void Activate() override;
    void AddNamedChild(const std::string& name, KtCandyWidget* child) override;
    void OnButton(int id) override;

    // Live preview: the stored mute flag and volumes follow the controls, and are heard.
    void ApplyControls();

    KtCheckBox* GetMuteBox() const { return mMute; }
    KtCheckBox* GetFullScreenBox() const { return mFullScreen; }
    KtSlider* GetSoundSlider() const { return mSound; }
    KtSlider* GetMusicSlider() const { return mMusic; }
    KtButton* GetApply() const { return mApply; }
    KtButton* GetCancel() const { return mCancel; }
    // The names of the six controls the element lacks.
    std::vector<std::string> MissingParts() const;

private:
    // The full-screen box's state from the stored options (header) and the mode in use.
    bool ChosenFullScreen(const ProfileHeader& header) const;
    void SetSoundVolume(int volume);
    void SetMusicVolume(int volume);

    ScreensHost* mHost;
    KtCheckBox* mMute = nullptr;
    KtCheckBox* mFullScreen = nullptr;
    KtButton* mCancel = nullptr;
    KtButton* mApply = nullptr;
    KtSlider* mSound = nullptr;
    KtSlider* mMusic = nullptr;
    int mSavedSound = 100;
    int mSavedMusic = 100;
    bool mSavedFullScreen = false;
    bool mSavedMute = false;
};
