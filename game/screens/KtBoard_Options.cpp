/*
 * Shows the sound, music, mute and full-screen settings and makes volume changes audible while the
 * controls move. BeforeShow fills the controls from the profile header and keeps their values in
 * the mSaved fields. While the screen is visible, Update carries mute and volumes from the
 * controls to the header and the players through ApplyControls; full screen waits for the apply
 * button. Cancel puts the saved values back along the same path, and apply writes the header and
 * saves it.
 */
#include "game/screens/KtBoard_Options.h"

#include "engine/widgets/WidgetManager.h"
#include "game/screens/PlayedLevel.h"
#include "game/screens/ScreensHost.h"
#include "game/shell/GameLog.h"
#include "game/shell/KtMusic.h"
#include "game/shell/KtSoundManager.h"
#include "game/shell/ProfileStore.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtCheckBox.h"
#include "game/ui/KtSlider.h"

namespace {

constexpr int kMaxVolume = 100;

} // namespace

KtBoard_Options::KtBoard_Options(ScreensHost* host, const KtUiServices* services, XmlNode root)
    : KtDialog(nullptr, services), mHost(host)
{
    LoadByName(root, "options");
    if (!GetNamedChildren().empty()) {
        for (const std::string& part : MissingParts())
            Log("ERROR: options lacks \"%s\"; what needs it is skipped", part.c_str());
    }
    // The range is set before BeforeShow puts the stored volumes into the sliders.
    if (mSound)
        mSound->SetMax(kMaxVolume);
    if (mMusic)
        mMusic->SetMax(kMaxVolume);
}

// A control of the wrong type is listed too, since the cast in AddNamedChild left its pointer
// null.
std::vector<std::string> KtBoard_Options::MissingParts() const
{
    std::vector<std::string> missing;
    const std::pair<const void*, const char*> parts[] = {
        {mApply, "apply"},         {mCancel, "cancel"},
        {mMute, "mute_checkbox"},  {mFullScreen, "fullscreen_checkbox"},
        {mSound, "sndvol_slider"}, {mMusic, "musvol_slider"}};
    for (const auto& [bound, name] : parts)
        if (!bound)
            missing.push_back(name);
    return missing;
}

void KtBoard_Options::AddNamedChild(const std::string& name, KtCandyWidget* child)
{
    if (name == "apply")
        mApply = dynamic_cast<KtButton*>(child);
    else if (name == "cancel")
        mCancel = dynamic_cast<KtButton*>(child);
    else if (name == "mute_checkbox")
        mMute = dynamic_cast<KtCheckBox*>(child);
    else if (name == "fullscreen_checkbox")
        mFullScreen = dynamic_cast<KtCheckBox*>(child);
    else if (name == "sndvol_slider")
        mSound = dynamic_cast<KtSlider*>(child);
    else if (name == "musvol_slider")
        mMusic = dynamic_cast<KtSlider*>(child);
    KtDialog::AddNamedChild(name, child);
}

// What the full-screen box shows: the mode the player chose. Where the desktop is too small
// for a window, full screen is forced for this run; the box still shows the stored choice, so
// switching it off sticks (the window comes on a desktop that has room for it).
bool KtBoard_Options::ChosenFullScreen(const ProfileHeader& header) const
{
    if (mHost->IsFullScreenForced())
        return header.windowed == 0;
    return !mHost->IsWindowed();
}

// Takes the values cancel goes back to straight from the header; BeforeShow takes them from the
// controls where there are any.
void KtBoard_Options::Activate()
{
    KtDialog::Activate();
    ProfileStore* profiles = ProfilesOf(mHost);
    if (!profiles)
        return;
    const ProfileHeader& header = profiles->GetHeader();
    mSavedFullScreen = ChosenFullScreen(header);
    mSavedMute = header.muted != 0;
    mSavedSound = header.soundVolume;
    mSavedMusic = header.musicVolume;
}

void KtBoard_Options::BeforeShow()
{
    if (GetParent())
        GetParent()->RaiseToTop(this);
    if (Kesto::WidgetManager* manager = GetServices().widgets)
        manager->SetFocus(this);
    ProfileStore* profiles = ProfilesOf(mHost);
    if (!profiles)
        return;
    const ProfileHeader& header = profiles->GetHeader();
    if (mFullScreen)
        mFullScreen->SetChecked(ChosenFullScreen(header));
    if (mMute)
        mMute->SetChecked(header.muted != 0);
    if (mSound)
        mSound->SetValue(header.soundVolume);
    if (mMusic)
        mMusic->SetValue(header.musicVolume);
    // Read back from the controls, so cancel restores exactly what they held on opening; a missing
    // control falls back on the header.
    mSavedMusic = mMusic ? mMusic->GetValue() : header.musicVolume;
    mSavedSound = mSound ? mSound->GetValue() : header.soundVolume;
    mSavedFullScreen = mFullScreen ? mFullScreen->IsChecked() : ChosenFullScreen(header);
    mSavedMute = mMute ? mMute->IsChecked() : header.muted != 0;
    if (KtSoundManager* sounds = mHost->Sounds())
        sounds->PlaySound("window_open");
}

// BeforeShow took the focus, so over a running level it goes back to the level's widget; otherwise
// keys would keep missing the level.
void KtBoard_Options::BeforeHide()
{
    PlayedLevel* level = LevelOf(mHost);
    if (level && level->IsPlaying()) {
        if (Kesto::WidgetManager* manager = GetServices().widgets)
            manager->SetFocus(level->GetWidget());
    }
}

void KtBoard_Options::Update()
{
    KtDialog::Update();
    ApplyControls();
}

void KtBoard_Options::SetSoundVolume(int volume)
{
    if (KtSoundManager* sounds = mHost->Sounds())
        sounds->SetVolume(volume);
}

void KtBoard_Options::SetMusicVolume(int volume)
{
    KtMusic::SetVolume(volume);
}

// Acts on differences between control and header, so a frame without a change sets nothing.
void KtBoard_Options::ApplyControls()
{
    ProfileStore* profiles = ProfilesOf(mHost);
    if (!mVisible || !profiles)
        return;
    ProfileHeader& header = profiles->GetHeader();
    // Muting sends 0 but keeps the stored volumes: at 70, mute gives 0 and unmuting 70 again. It
    // comes before the sliders: if cancel unmutes and moves the sound from 30 back to 70, 30 is
    // sent first and 70 follows.
    if (mMute && mMute->IsChecked() != (header.muted != 0)) {
        header.muted = mMute->IsChecked() ? 1 : 0;
        SetSoundVolume(header.muted ? 0 : header.soundVolume);
        SetMusicVolume(header.muted ? 0 : header.musicVolume);
    }
    if (mSound && mSound->GetValue() != header.soundVolume) {
        header.soundVolume = mSound->GetValue();
        // While muted, a moved slider is stored but not heard until mute goes off.
        if (!header.muted)
            SetSoundVolume(header.soundVolume);
    }
    if (mMusic && mMusic->GetValue() != header.musicVolume) {
        header.musicVolume = mMusic->GetValue();
        if (!header.muted)
            SetMusicVolume(header.musicVolume);
    }
}

void KtBoard_Options::OnButton(int id)
{
    if (mCancel && id == mCancel->GetId()) {
        if (mMusic)
            mMusic->SetValue(mSavedMusic);
        if (mSound)
            mSound->SetValue(mSavedSound);
        if (mFullScreen)
            mFullScreen->SetChecked(mSavedFullScreen);
        if (mMute)
            mMute->SetChecked(mSavedMute);
        // Carries the restored values to the header and the players. It must run before Hide,
        // because ApplyControls does nothing on an invisible screen.
        ApplyControls();
    } else if (mApply && id == mApply->GetId() && mHost && mHost->Profiles()) {
        ProfileStore& profiles = *mHost->Profiles();
        ProfileHeader& header = profiles.GetHeader();
        if (mMusic)
            mSavedMusic = header.musicVolume = mMusic->GetValue();
        if (mSound)
            mSavedSound = header.soundVolume = mSound->GetValue();
        if (mFullScreen) {
            mSavedFullScreen = mFullScreen->IsChecked();
            // The header stores the opposite of the box: checked gives 0. ApplyControls leaves
            // this field alone, so cancel has nothing to undo in it.
            header.windowed = mSavedFullScreen ? 0 : 1;
        }
        if (mMute) {
            mSavedMute = mMute->IsChecked();
            header.muted = mSavedMute ? 1 : 0;
        }
        // Both calls follow the writes above, or they would work with the old window choice.
        profiles.ApplySettings();
        profiles.Save();
    }
    // Reached on every path, so apply closes the screen even without a profile store.
    Hide();
}
