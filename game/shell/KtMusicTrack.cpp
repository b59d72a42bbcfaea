#include "game/shell/KtMusicTrack.h"

#include <algorithm>

#include "engine/diag/DebugSettings.h"
#include "game/shell/KtMusic.h"
#include "game/shell/GameLog.h"
#include "game/shell/SquallDevice.h"

namespace {

constexpr int kMusicGroup = -1;
constexpr int kFullSteps = 20;  // the fade moves 0.05 a step
constexpr int kFadeInPeriodMs = 50;
constexpr int kFadeOutPeriodMs = 100;
constexpr int kPlayFrequency = 44100;
constexpr int kCentrePan = 50;

}  // namespace

KtMusicTrack::~KtMusicTrack()
{
    SoundLibrary* library = ActiveSoundLibrary();
    if (library == nullptr)
        return;
    for (const Voice& voice : voices_)
        library->ChannelStop(voice.channel);
    if (sample_ > 0)
        library->SampleUnload(sample_);
}

float KtMusicTrack::GetLevel() const
{
    for (const Voice& voice : voices_)
        if (voice.channel == channel_)
            return static_cast<float>(voice.steps) / kFullSteps;
    return 1.0f;
}

void KtMusicTrack::Play(bool fade)
{
    SoundLibrary* library = ActiveSoundLibrary();
    if (library == nullptr)
        return;
    if (sample_ == 0)
        sample_ = library->SampleLoadFile(path_, 0, nullptr);
    channel_ = library->SamplePlayEx(sample_, true, kMusicGroup, true, 0, 0, kPlayFrequency, kCentrePan);
    if (DebugSettings::SoundLog())
        DebugPrint("Play1(%d): %s", channel_, path_.c_str());
    if (channel_ <= 0) {
        channel_ = 0;
        return;
    }
    Voice voice;
    voice.channel = channel_;
    if (fade) {
        voice.fade = Fade::In;
    } else {
        voice.steps = kFullSteps;
        library->ChannelSetVolume(channel_, 100);
    }
    voices_.push_back(voice);
}

void KtMusicTrack::Stop(bool fade)
{
    SoundLibrary* library = ActiveSoundLibrary();
    if (library == nullptr)
        return;
    if (fade) {
        for (Voice& voice : voices_) {
            if (voice.fade != Fade::Out) {
                voice.fade = Fade::Out;
                voice.sinceStepMs = 0;
            }
        }
    } else {
        for (const Voice& voice : voices_)
            library->ChannelStop(voice.channel);
        voices_.clear();
        channel_ = 0;
    }
}

void KtMusicTrack::Pause(bool on)
{
    if (SoundLibrary* library = ActiveSoundLibrary(); library != nullptr && channel_ > 0)
        library->ChannelPause(channel_, on);
}

void KtMusicTrack::SetPan(float pan)
{
    if (SoundLibrary* library = ActiveSoundLibrary(); library != nullptr && channel_ > 0)
        library->ChannelSetPan(channel_, static_cast<int>(pan));
}

void KtMusicTrack::SetVolume(int volume)
{
    if (SoundLibrary* library = ActiveSoundLibrary(); library != nullptr && channel_ > 0)
        library->ChannelSetVolume(channel_, volume);
}

void KtMusicTrack::Update(int elapsedMs)
{
    if (elapsedMs <= 0)
        return;
    // Index loop: a finished fade-out removes its voice.
    for (std::size_t i = 0; i < voices_.size();) {
        Voice& voice = voices_[i];
        bool removed = false;
        if (voice.fade != Fade::None) {
            voice.sinceStepMs += elapsedMs;
            while (voice.fade != Fade::None) {
                int period = voice.fade == Fade::In ? kFadeInPeriodMs : kFadeOutPeriodMs;
                if (voice.sinceStepMs < period)
                    break;
                voice.sinceStepMs -= period;
                StepFade(voice);
                if (voice.fade == Fade::Out && voice.steps <= 0) {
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
        if (SoundLibrary* library = ActiveSoundLibrary())
            library->ChannelSetVolume(voice.channel, std::min(100, voice.steps * musicVolume / kFullSteps));
        if (voice.steps >= kFullSteps)
            voice.fade = Fade::None;
    } else {
        --voice.steps;
        if (SoundLibrary* library = ActiveSoundLibrary())
            library->ChannelSetVolume(voice.channel, std::max(0, voice.steps * musicVolume / kFullSteps));
    }
}

void KtMusicTrack::StopVoice(std::size_t index)
{
    int channel = voices_[index].channel;
    voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(index));
    if (channel == channel_)
        channel_ = 0;
    SoundLibrary* library = ActiveSoundLibrary();
    if (library == nullptr)
        return;
    library->ChannelStop(channel);
    // The sample stays while another channel of the track still plays it.
    if (voices_.empty() && sample_ > 0) {
        library->SampleUnload(sample_);
        sample_ = 0;
    }
}
