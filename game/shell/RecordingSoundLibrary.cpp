#include "game/shell/RecordingSoundLibrary.h"

#include <algorithm>

namespace {

const char* OnOff(bool on) { return on ? "on" : "off"; }

}  // namespace

RecordingSoundLibrary::RecordingSoundLibrary(int deviceCount, int initResult)
    : deviceCount_(deviceCount), initResult_(initResult)
{
}

void RecordingSoundLibrary::Record(std::string line) { calls_.push_back(std::move(line)); }

int RecordingSoundLibrary::GetNumDevice()
{
    std::lock_guard lock(mutex_);
    return deviceCount_;
}

int RecordingSoundLibrary::Init(const SoundDeviceSettings& settings)
{
    std::lock_guard lock(mutex_);
    settings_ = settings;
    initialised_ = initResult_ >= 0;
    Record("init rate=" + std::to_string(settings.sampleRate) + " bits=" + std::to_string(settings.bitsPerSample) +
           " channels=" + std::to_string(settings.channels) + " -> " + std::to_string(initResult_));
    return initResult_;
}

void RecordingSoundLibrary::SetSpeakerMode(int mode)
{
    std::lock_guard lock(mutex_);
    Record("speaker " + std::to_string(mode));
}

void RecordingSoundLibrary::SetFileCallbacks(const SoundFileCallbacks& callbacks)
{
    std::lock_guard lock(mutex_);
    files_ = callbacks;
    Record("file callbacks");
}

void RecordingSoundLibrary::Stop()
{
    std::lock_guard lock(mutex_);
    channels_.clear();
    Record("stop all");
}

void RecordingSoundLibrary::Free()
{
    std::lock_guard lock(mutex_);
    channels_.clear();
    samples_.clear();
    initialised_ = false;
    Record("free");
}

void RecordingSoundLibrary::Pause(bool on)
{
    std::lock_guard lock(mutex_);
    pausedAll_ = on;
    Record(std::string("pause all ") + OnOff(on));
}

int RecordingSoundLibrary::SampleLoadFile(const std::string& path, int memoryFlag, const SampleDefaults* defaults)
{
    std::lock_guard lock(mutex_);
    bool loads = initialised_ && std::find(rejected_.begin(), rejected_.end(), path) == rejected_.end();
    if (loads && files_.IsComplete()) {
        // Read the file through the game's callbacks as a real library would.
        void* file = files_.open(path);
        if (file == nullptr) {
            loads = false;
        } else {
            char probe[4];
            loads = files_.read(file, probe, sizeof probe) > 0;
            files_.close(file);
        }
    }
    int id = 0;
    if (loads) {
        id = nextSample_++;
        Sample& sample = samples_[id];
        sample.path = path;
        sample.hasDefaults = defaults != nullptr;
        if (defaults != nullptr)
            sample.defaults = *defaults;
    }
    Record("load " + path + (defaults != nullptr ? " group=" + std::to_string(defaults->group) : std::string()) +
           " -> " + std::to_string(id));
    (void)memoryFlag;
    return id;
}

int RecordingSoundLibrary::SamplePlayEx(int sample, bool loop, int group, bool start, int priority, int volume,
                                        int frequency, int pan)
{
    std::lock_guard lock(mutex_);
    int id = 0;
    if (samples_.count(sample) != 0) {
        id = nextChannel_++;
        Channel& channel = channels_[id];
        channel.sample = sample;
        channel.group = group;
        channel.loop = loop;
        channel.volume = volume;
        channel.pan = pan;
        channel.channelPaused = !start;
    }
    Record("play sample=" + std::to_string(sample) + " loop=" + std::to_string(loop) + " group=" +
           std::to_string(group) + " start=" + std::to_string(start) + " priority=" + std::to_string(priority) +
           " volume=" + std::to_string(volume) + " frequency=" + std::to_string(frequency) +
           " pan=" + std::to_string(pan) + " -> " + std::to_string(id));
    return id;
}

void RecordingSoundLibrary::SampleStop(int sample)
{
    std::lock_guard lock(mutex_);
    std::erase_if(channels_, [sample](const auto& entry) { return entry.second.sample == sample; });
    Record("sample stop " + std::to_string(sample));
}

void RecordingSoundLibrary::SampleUnload(int sample)
{
    std::lock_guard lock(mutex_);
    std::erase_if(channels_, [sample](const auto& entry) { return entry.second.sample == sample; });
    samples_.erase(sample);
    Record("sample unload " + std::to_string(sample));
}

void RecordingSoundLibrary::SamplePause(int sample, bool on)
{
    std::lock_guard lock(mutex_);
    for (auto& [id, channel] : channels_)
        if (channel.sample == sample)
            channel.samplePaused = on;
    Record("sample pause " + std::to_string(sample) + " " + OnOff(on));
}

int RecordingSoundLibrary::ChannelStatus(int channel)
{
    std::lock_guard lock(mutex_);
    auto it = channels_.find(channel);
    if (it == channels_.end())
        return kChannelStopped;
    bool paused = it->second.channelPaused || it->second.samplePaused || pausedAll_;
    return paused ? kChannelPaused : kChannelPlaying;
}

void RecordingSoundLibrary::ChannelStart(int channel)
{
    std::lock_guard lock(mutex_);
    auto it = channels_.find(channel);
    if (it != channels_.end())
        it->second.channelPaused = false;
    Record("start " + std::to_string(channel));
}

void RecordingSoundLibrary::ChannelStop(int channel)
{
    std::lock_guard lock(mutex_);
    channels_.erase(channel);
    Record("stop " + std::to_string(channel));
}

void RecordingSoundLibrary::ChannelPause(int channel, bool on)
{
    std::lock_guard lock(mutex_);
    auto it = channels_.find(channel);
    if (it != channels_.end())
        it->second.channelPaused = on;
    Record("pause " + std::to_string(channel) + " " + OnOff(on));
}

void RecordingSoundLibrary::ChannelSetVolume(int channel, int volume)
{
    std::lock_guard lock(mutex_);
    auto it = channels_.find(channel);
    if (it != channels_.end())
        it->second.volume = std::clamp(volume, 0, 100);
    Record("volume " + std::to_string(channel) + " " + std::to_string(volume));
}

void RecordingSoundLibrary::ChannelSetPan(int channel, int pan)
{
    std::lock_guard lock(mutex_);
    auto it = channels_.find(channel);
    if (it != channels_.end())
        it->second.pan = std::clamp(pan, 0, 100);
    Record("pan " + std::to_string(channel) + " " + std::to_string(pan));
}

void RecordingSoundLibrary::ChannelGroupSetVolume(int group, int volume)
{
    std::lock_guard lock(mutex_);
    for (auto& [id, channel] : channels_)
        if (channel.group == group)
            channel.volume = std::clamp(volume, 0, 100);
    Record("group volume " + std::to_string(group) + " " + std::to_string(volume));
}

std::vector<std::string> RecordingSoundLibrary::Calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

void RecordingSoundLibrary::ClearCalls()
{
    std::lock_guard lock(mutex_);
    calls_.clear();
}

std::vector<std::string> RecordingSoundLibrary::CallsStartingWith(const std::string& prefix) const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    for (const std::string& call : calls_)
        if (call.compare(0, prefix.size(), prefix) == 0)
            result.push_back(call);
    return result;
}

bool RecordingSoundLibrary::IsInitialised() const
{
    std::lock_guard lock(mutex_);
    return initialised_;
}

bool RecordingSoundLibrary::IsPausedAll() const
{
    std::lock_guard lock(mutex_);
    return pausedAll_;
}

const RecordingSoundLibrary::Sample* RecordingSoundLibrary::FindSample(int sample) const
{
    std::lock_guard lock(mutex_);
    auto it = samples_.find(sample);
    return it == samples_.end() ? nullptr : &it->second;
}

const RecordingSoundLibrary::Channel* RecordingSoundLibrary::FindChannel(int channel) const
{
    std::lock_guard lock(mutex_);
    auto it = channels_.find(channel);
    return it == channels_.end() ? nullptr : &it->second;
}

bool RecordingSoundLibrary::IsAudible(int channel) const
{
    std::lock_guard lock(mutex_);
    auto it = channels_.find(channel);
    return it != channels_.end() && !it->second.channelPaused && !it->second.samplePaused && !pausedAll_;
}

std::vector<int> RecordingSoundLibrary::LiveChannels() const
{
    std::lock_guard lock(mutex_);
    std::vector<int> result;
    for (const auto& [id, channel] : channels_)
        result.push_back(id);
    return result;
}

int RecordingSoundLibrary::LoadedSampleCount() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(samples_.size());
}

void RecordingSoundLibrary::FinishChannel(int channel)
{
    std::lock_guard lock(mutex_);
    channels_.erase(channel);
}

void RecordingSoundLibrary::RejectPath(const std::string& path)
{
    std::lock_guard lock(mutex_);
    rejected_.push_back(path);
}
