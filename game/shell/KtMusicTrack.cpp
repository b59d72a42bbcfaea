/*
 * Plays one file on any number of overlapping channels and fades each by itself. Play adds a Voice
 * for its new channel, Stop marks the voices or ends them, and Update turns elapsed time into fade
 * steps; a voice whose fade-out ends goes through StopVoice, which also unloads the sample after
 * the last one. mChannel follows only the latest play, so Pause, SetPan and SetVolume do not reach
 * older voices that are still fading.
 */
#include "game/shell/KtMusicTrack.h"

#include "engine/diag/DebugSettings.h"
#include "game/shell/GameLog.h"
#include "game/shell/KtMusic.h"
#include "game/shell/SquallDevice.h"

#include <algorithm>

namespace {

constexpr int kTrackMusicGroup = -1;
constexpr int kFullSteps = 20; // the fade moves 0.05 a step
constexpr int kFadeInPeriodMs = 50;
constexpr int kFadeOutPeriodMs = 100;
constexpr int kPlayFrequency = 44100;
constexpr int kCentrePan = 50;

} // namespace

KtMusicTrack::~KtMusicTrack()
{
    SoundLibrary* library = ActiveSoundLibrary();
    if (library == nullptr)
        return;
    // Channels are stopped before the sample they play from is unloaded.
    for (const Voice& voice : mVoices)
        library->ChannelStop(voice.channel);
    if (mSample > 0)
        library->SampleUnload(mSample);
}

float KtMusicTrack::GetLevel() const
{
    for (const Voice& voice : mVoices)
        if (voice.channel == mChannel)
            return static_cast<float>(voice.steps) / kFullSteps;
    return 1.0f;
}

void KtMusicTrack::Play(bool fade)
{
    SoundLibrary* library = ActiveSoundLibrary();
    if (library == nullptr)
        return;
    if (mSample == 0)
        mSample = library->SampleLoadFile(mPath, 0, nullptr);
    mChannel = library->SamplePlayEx(mSample, true, kTrackMusicGroup, true, 0, 0, kPlayFrequency, kCentrePan);
    if (DebugSettings::SoundLog())
        DebugPrint("Play1(%d): %s", mChannel, mPath.c_str());
    // A failed start adds no voice, so every voice has a channel above 0 and an mChannel of 0
    // matches none. Older voices stay in the list and finish their fades.
    if (mChannel <= 0) {
        mChannel = 0;
        return;
    }
    Voice voice;
    voice.channel = mChannel;
    if (fade) {
        voice.fade = Fade::In;
    } else {
        // Counts as fully faded in, so a later faded stop runs through all 20 steps.
        voice.steps = kFullSteps;
        library->ChannelSetVolume(mChannel, 100);
    }
    mVoices.push_back(voice);
}

void KtMusicTrack::Stop(bool fade)
{
    SoundLibrary* library = ActiveSoundLibrary();
    if (library == nullptr)
        return;
    if (fade) {
        for (Voice& voice : mVoices) {
            // A voice already fading out keeps its progress, so repeated stops do not prolong it.
            // Any other starts down from its present level with a fresh interval: stopped at step
            // 8 of a fade-in, it is silent after 8 * 100 = 800 ms.
            if (voice.fade != Fade::Out) {
                voice.fade = Fade::Out;
                voice.sinceStepMs = 0;
            }
        }
    } else {
        for (const Voice& voice : mVoices)
            library->ChannelStop(voice.channel);
        mVoices.clear();
        mChannel = 0;
    }
}

void KtMusicTrack::Pause(bool on)
{
    if (SoundLibrary* library = ActiveSoundLibrary(); library != nullptr && mChannel > 0)
        library->ChannelPause(mChannel, on);
}

void KtMusicTrack::SetPan(float pan)
{
    if (SoundLibrary* library = ActiveSoundLibrary(); library != nullptr && mChannel > 0)
        library->ChannelSetPan(mChannel, static_cast<int>(pan));
}

void KtMusicTrack::SetVolume(int volume)
{
    if (SoundLibrary* library = ActiveSoundLibrary(); library != nullptr && mChannel > 0)
        library->ChannelSetVolume(mChannel, volume);
}

void KtMusicTrack::Update(int elapsedMs)
{
    if (elapsedMs <= 0)
        return;
    // Index loop: a finished fade-out removes its voice.
    for (std::size_t i = 0; i < mVoices.size();) {
        Voice& voice = mVoices[i];
        bool removed = false;
        if (voice.fade != Fade::None) {
            voice.sinceStepMs += elapsedMs;
            // Makes up for long updates: 120 ms in a fade-in gives two steps and leaves 20 ms for
            // the next call. The period is chosen anew for each step.
            while (voice.fade != Fade::None) {
                int period = voice.fade == Fade::In ? kFadeInPeriodMs : kFadeOutPeriodMs;
                if (voice.sinceStepMs < period)
                    break;
                voice.sinceStepMs -= period;
                StepFade(voice);
                if (voice.fade == Fade::Out && voice.steps <= 0) {
                    // This erases the element that voice refers to, so the loop must be left at
                    // once. The next voice moves into index i, which is why i is not advanced
                    // after a removal.
                    StopVoice(i);
                    removed = true;
                    break;
                }
            }
        }
        if (!removed)
            ++i;
    }
}

void KtMusicTrack::StepFade(Voice& voice)
{
    int musicVolume = KtMusic::GetVolume();
    if (voice.fade == Fade::In) {
        ++voice.steps;
        // The product comes before the integer division: step 7 at music volume 50 gives 350 / 20
        // = 17. Dividing first would give 0 for every step below 20.
        if (SoundLibrary* library = ActiveSoundLibrary())
            library->ChannelSetVolume(voice.channel, std::min(100, voice.steps * musicVolume / kFullSteps));
        if (voice.steps >= kFullSteps)
            voice.fade = Fade::None;
    } else {
        --voice.steps;
        // A voice stopped before its first fade-in step goes from 0 to -1, which at volume 100
        // would be -5 without the lower bound.
        if (SoundLibrary* library = ActiveSoundLibrary())
            library->ChannelSetVolume(voice.channel, std::max(0, voice.steps * musicVolume / kFullSteps));
    }
}

void KtMusicTrack::StopVoice(std::size_t index)
{
    int channel = mVoices[index].channel;
    mVoices.erase(mVoices.begin() + static_cast<std::ptrdiff_t>(index));
    // An older voice may end while a newer play is sounding; mChannel must then keep the newer
    // channel.
    if (channel == mChannel)
        mChannel = 0;
    SoundLibrary* library = ActiveSoundLibrary();
    if (library == nullptr)
        return;
    library->ChannelStop(channel);
    // The sample stays while another channel of the track still plays it.
    if (mVoices.empty() && mSample > 0) {
        library->SampleUnload(mSample);
        // Zero makes the next Play load the file again.
        mSample = 0;
    }
}
