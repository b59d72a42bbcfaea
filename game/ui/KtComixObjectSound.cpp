/*
 * Passes start, stop, pan and volume on to one sound or music track. Load fills either mInstance
 * or mTrack, depending on mMusic, and may leave both null, so the other calls test each pointer
 * and do nothing when the sound is absent.
 */
#include "game/ui/KtComixObjectSound.h"

#include "game/shell/KtMusic.h"
#include "game/shell/KtMusicTrack.h"
#include "game/shell/KtSoundInstance.h"
#include "game/shell/KtSoundManager.h"
#include "game/shell/ProfileFormat.h"
#include "game/ui/ComixScene.h"
#include "game/ui/ComixValues.h"

KtComixObjectSound::KtComixObjectSound(bool music) : mMusic(music)
{}

// Defined here because the header only declares KtSoundInstance, and deleting through the
// unique_ptr needs the full type.
KtComixObjectSound::~KtComixObjectSound() = default;

void KtComixObjectSound::Load(ComixScene& scene, XmlNode element)
{
    const ComixServices& services = scene.GetServices();
    // Only the pointer is kept, so the options must outlive this object.
    mOptions = services.options;
    XmlGetAttrStringA(element, "sound_id", mSoundId);
    if (mMusic)
        mTrack = services.music ? services.music->GetSingleTrack(mSoundId) : nullptr;
    else
        mInstance = services.sounds ? services.sounds->CreateInstance(mSoundId) : nullptr;
}

void KtComixObjectSound::Stop()
{
    if (mInstance)
        mInstance->Stop();
    if (mTrack)
        mTrack->Stop(false);
}

void KtComixObjectSound::SetPlaying(bool on)
{
    if (mInstance) {
        if (on)
            mInstance->Play();
        else
            mInstance->Stop();
    }
    if (mTrack) {
        if (on)
            mTrack->Play(false);
        else
            mTrack->Stop(false);
    }
}

void KtComixObjectSound::SetPan(float pan)
{
    pan = ComixFloatForInt(pan);
    if (mInstance)
        mInstance->SetPan(pan);
    if (mTrack)
        mTrack->SetPan(pan);
}

void KtComixObjectSound::SetVolume(float volume)
{
    // Muting and option levels are read at the time of the call; a later change has no effect here
    // until the volume is set again.
    const bool muted = mOptions != nullptr && mOptions->muted != 0;
    if (mInstance) {
        const float level = mOptions ? float(mOptions->soundVolume) : 100.0f;
        // Volume 80 with the option at 50 gives 40; without options the level 100 leaves the
        // volume unchanged.
        mInstance->SetVolume(muted ? 0.0f : ComixFloatForInt(volume * level / 100.0f));
    }
    if (mTrack) {
        const float level = mOptions ? float(mOptions->musicVolume) : 100.0f;
        mTrack->SetVolume(muted ? 0 : ComixFloatToInt(volume * level / 100.0f));
    }
}
