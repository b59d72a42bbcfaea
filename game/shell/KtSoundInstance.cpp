/*
 * Controls a single channel of a shared sound, leaving the sound's other channels alone. The
 * instance keeps a plain pointer to its KtSound, which must outlive its last Play; stopping needs
 * only the channel number. Its pause count is separate from the one in KtSound.
 */
#include "game/shell/KtSoundInstance.h"

#include "engine/diag/DebugSettings.h"
#include "game/shell/GameLog.h"
#include "game/shell/KtSound.h"
#include "game/shell/SquallDevice.h"

KtSoundInstance::~KtSoundInstance()
{
    Stop();
}

void KtSoundInstance::Play()
{
    SoundLibrary* library = ActiveSoundLibrary();
    if (library == nullptr)
        return;
    // Stop leaves the number in mChannel, so the status decides: a channel that has not stopped is
    // started again under the same number, and otherwise the sound opens a new one, looped if its
    // element says so.
    if (mChannel > 0 && library->ChannelStatus(mChannel) != kChannelStopped)
        library->ChannelStart(mChannel);
    else
        mChannel = mSound->StartChannel(mSound->IsLooped());
    if (DebugSettings::SoundLog())
        DebugPrint("Play3(%d): %s", mChannel, mSound->GetPath().c_str());
}

void KtSoundInstance::Stop()
{
    SoundLibrary* library = ActiveSoundLibrary();
    if (library != nullptr && mChannel > 0 && library->ChannelStatus(mChannel) != kChannelStopped)
        library->ChannelStop(mChannel);
}

void KtSoundInstance::Pause()
{
    // Nested pauses reach the channel once, at the first; the Resume that brings the count back to
    // 0 lets it go on.
    if (mPauseCount == 0)
        if (SoundLibrary* library = ActiveSoundLibrary())
            library->ChannelPause(mChannel, true);
    ++mPauseCount;
}

void KtSoundInstance::Resume()
{
    --mPauseCount;
    if (mPauseCount == 0)
        if (SoundLibrary* library = ActiveSoundLibrary())
            library->ChannelPause(mChannel, false);
}

void KtSoundInstance::SetPan(float pan)
{
    if (SoundLibrary* library = ActiveSoundLibrary())
        library->ChannelSetPan(mChannel, static_cast<int>(pan));
}

void KtSoundInstance::SetVolume(float volume)
{
    if (SoundLibrary* library = ActiveSoundLibrary())
        library->ChannelSetVolume(mChannel, static_cast<int>(volume));
}

void DeleteSoundInstance(std::unique_ptr<KtSoundInstance>& instance)
{
    // A null pointer is accepted and stays null.
    instance.reset();
}
