#include "game/shell/KtSoundInstance.h"

#include "engine/diag/DebugSettings.h"
#include "game/shell/KtSound.h"
#include "game/shell/GameLog.h"
#include "game/shell/SquallDevice.h"

KtSoundInstance::~KtSoundInstance() { Stop(); }

void KtSoundInstance::Play()
{
    SoundLibrary* library = ActiveSoundLibrary();
    if (library == nullptr)
        return;
    if (channel_ > 0 && library->ChannelStatus(channel_) != kChannelStopped)
        library->ChannelStart(channel_);
    else
        channel_ = sound_->StartChannel(sound_->IsLooped());
    if (DebugSettings::SoundLog())
        DebugPrint("Play3(%d): %s", channel_, sound_->GetPath().c_str());
}

void KtSoundInstance::Stop()
{
    SoundLibrary* library = ActiveSoundLibrary();
    if (library != nullptr && channel_ > 0 && library->ChannelStatus(channel_) != kChannelStopped)
        library->ChannelStop(channel_);
}

void KtSoundInstance::Pause()
{
    if (pauseCount_ == 0)
        if (SoundLibrary* library = ActiveSoundLibrary())
            library->ChannelPause(channel_, true);
    ++pauseCount_;
}

void KtSoundInstance::Resume()
{
    --pauseCount_;
    if (pauseCount_ == 0)
        if (SoundLibrary* library = ActiveSoundLibrary())
            library->ChannelPause(channel_, false);
}

void KtSoundInstance::SetPan(float pan)
{
    if (SoundLibrary* library = ActiveSoundLibrary())
        library->ChannelSetPan(channel_, static_cast<int>(pan));
}

void KtSoundInstance::SetVolume(float volume)
{
    if (SoundLibrary* library = ActiveSoundLibrary())
        library->ChannelSetVolume(channel_, static_cast<int>(volume));
}

void DeleteSoundInstance(std::unique_ptr<KtSoundInstance>& instance) { instance.reset(); }
